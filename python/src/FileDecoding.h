// A whole WAV file decoded into memory, as the control reads it for a run: every format an
// installed codec decodes, at the file's rate and channels.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace sonabrix {
class DecWAV;
class cPCM;
} // namespace sonabrix

namespace sonabrix::python {

// How the decoded samples are stored: interleaved, little-endian.
struct SampleFacts {
    int32_t rate = 0;
    int32_t channels = 0;
    uint16_t bits = 0; // 8 (unsigned), 16, 24 or 32; for float 32 or 64
    bool isFloat = false;
    std::size_t FrameBytes() const;
};

class FileDecoder {
public:
    // Opens the file. The samples come as the converter hands them out: 16-bit, as the codecs
    // and the PCM converter make them from deeper or float data; with `keepDepth`, deeper PCM
    // at its own depth and float data as float of its width. Throws AutomationError with the
    // number and text the control reports for the file.
    FileDecoder(const std::string& path, bool keepDepth);
    ~FileDecoder();
    FileDecoder(const FileDecoder&) = delete;
    FileDecoder& operator=(const FileDecoder&) = delete;

    const SampleFacts& Facts() const { return facts_; }
    // What the header says the samples take, capped; a first guess for the caller's memory.
    std::size_t ExpectedBytes() const;
    // Decodes the whole file: into `first` while it has room, the rest appended to `rest`.
    // Returns the bytes put into `first`; the two hold whole frames together. AutomationError
    // 19 when the data gave no audio.
    std::size_t ReadAll(std::span<uint8_t> first, std::vector<uint8_t>& rest);

private:
    std::shared_ptr<DecWAV> source_;
    std::unique_ptr<cPCM> converter_;
    SampleFacts facts_;
};

} // namespace sonabrix::python
