// LAME encoding one stream of 16-bit PCM at a constant bit rate: owns the lame_t handle, set up
// for the format with no Xing/LAME tag frame and no ID3 tag, since the frames go into WAV data.
// libmp3lame is loaded by the first encoder made; without it no encoder is Ready.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "codecs/mp3/Mp3Format.h"

struct lame_global_struct;

namespace sonabrix {

struct LameLibrary;

class LameEncoder {
public:
    explicit LameEncoder(const Mp3Format& format);

    // False when LAME refused the settings.
    bool Ready() const { return handle_ != nullptr; }
    // A fresh handle for a new stream (LAME's own is done once flushed); false when refused.
    bool Restart();

    // The output room LAME asks for a call of `frames` frames: 1.25 bytes per frame and 7200.
    static std::size_t OutputRoom(std::size_t frames);
    // The room the flush asks for.
    static constexpr std::size_t kFlushRoom = 7200;

    // Encodes interleaved samples (whole frames) into out, which has OutputRoom of them; the
    // bytes written, or a negative number when LAME failed.
    int Encode(std::span<int16_t> samples, std::span<uint8_t> out);
    // Pads and encodes what LAME holds and writes its last frames into out (kFlushRoom at
    // least); the bytes written, or a negative number.
    int Flush(std::span<uint8_t> out);

private:
    struct Closer {
        const LameLibrary* lame; // value-initialised to nullptr with an empty handle
        void operator()(lame_global_struct* handle) const;
    };

    Mp3Format format_;
    const LameLibrary* lame_;
    std::unique_ptr<lame_global_struct, Closer> handle_;
};

} // namespace sonabrix
