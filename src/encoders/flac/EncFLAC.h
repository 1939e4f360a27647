// The FLAC file writer: libFLAC's stream encoder over the run's PCM at its own depth (4 to 32
// bits, 8-bit WAV's unsigned samples made signed), 1 to 8 channels, at the level the settings
// give (5 by default). The file holds STREAMINFO with the MD5 of the audio and its length, a
// SEEKTABLE of a point every 10 seconds, the run's LIST INFO fields as Vorbis comments and 8 KiB
// of padding, as flac writes it; the source's RIFF parts, when the run gives them, as the
// APPLICATION blocks flac --keep-foreign-metadata writes. It takes the destination's place only
// when DeInit completes it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "encoders/ContainerWriter.h"
#include "encoders/flac/FlacLibrary.h"
#include "fileio/ReplacingFile.h"

namespace sonabrix {

class EncFLAC final : public ContainerWriter {
public:
    // libFLAC as the process loads it.
    EncFLAC();
    explicit EncFLAC(FlacLibraryRef library);
    ~EncFLAC() override;
    EncFLAC(const EncFLAC&) = delete;
    EncFLAC& operator=(const EncFLAC&) = delete;

    std::string Extension() const override { return "flac"; }
    double BytesProcessed() const override { return static_cast<double>(written_); }

    void Prepare(WriterRun run) override { next_ = std::move(run); }
    // 0 running; 4 libFLAC is missing or FLAC cannot hold the PCM (InitFailure says which);
    // 1 the file cannot be created (Fault says why).
    WriterStatus Init(const std::string& dstFilename, const AudioFormat& pcm,
                      int32_t& cbPCMData) override;
    // Init for 8 to 32-bit integer PCM of these fields.
    WriterStatus Init(const std::string& dstFilename, int32_t srcSampleRate, int16_t srcChannels,
                      int16_t srcBitsPerSample, int32_t& cbPCMData) override;
    // 6 more than the chunk size; 9 a write failed, and from then on.
    WriterStatus Encode(std::span<const uint8_t> pcm) override;
    // Flushes the encoder, rewrites STREAMINFO and the SEEKTABLE, and commits the file; 9 when
    // any of it failed, the destination then left as it was.
    WriterStatus DeInit() override;
    void Discard() override;

    std::string InitFailure() const override { return failure_; }
    OutputFault Fault() const override { return fault_; }
    void PlaceBeside(bool value) override { placeBeside_ = value; }
    bool ReplacesAFile() const override { return output_.Replaces(); }
    const std::string& PlacedAt() const override { return output_.Placed(); }
    std::vector<std::vector<uint8_t>> StreamFormats() const override;

    // PCM frames handed to each Encode at most.
    static constexpr uint32_t kChunkFrames = 4608;

    // Why FLAC cannot hold PCM of this format; empty when it can.
    static std::string Unstorable(const AudioFormat& pcm);

private:
    struct Blocks;
    bool Running() const { return encoder_ != nullptr; }
    void ReleaseRun();
    bool OpenEncoder(uint32_t rate, uint32_t channels, uint32_t bits);
    // The file layer's side of libFLAC's callbacks.
    bool Write(std::span<const uint8_t> bytes);
    bool Seek(uint64_t offset);
    bool Flush();
    void FileFailed();

    static FLAC__StreamEncoderWriteStatus WriteCallback(const FLAC__StreamEncoder*,
                                                        const FLAC__byte buffer[], size_t bytes,
                                                        uint32_t, uint32_t, void* self);
    static FLAC__StreamEncoderSeekStatus SeekCallback(const FLAC__StreamEncoder*, FLAC__uint64 to,
                                                      void* self);
    static FLAC__StreamEncoderTellStatus TellCallback(const FLAC__StreamEncoder*, FLAC__uint64* at,
                                                      void* self);

    FlacLibraryRef library_;
    WriterRun next_;
    WriterRun run_;
    FLAC__StreamEncoder* encoder_ = nullptr;
    std::unique_ptr<Blocks> blocks_;
    ReplacingFile output_;
    std::vector<uint8_t> batch_; // written bytes not yet in the file
    uint64_t position_ = 0;      // where the batch goes in the file
    uint64_t written_ = 0;
    std::vector<FLAC__int32> samples_;
    uint32_t frameBytes_ = 0;
    uint32_t sampleBytes_ = 0;
    uint32_t chunkBytes_ = 0;
    bool writeFailed_ = false;
    bool placeBeside_ = false;
    OutputFault fault_ = OutputFault::None;
    std::string failure_;
};

} // namespace sonabrix
