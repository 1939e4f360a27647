// libmpg123 decoding one MPEG audio stream fed to it piece by piece: owns the mpg123_handle, set
// up for 16-bit little-endian output at the record's channels (a stream of the other channel
// count mixed to mono or doubled to stereo), gapless (the delay and padding a LAME/Xing header
// states removed), junk of any length skipped. Frames are given out one by one; those that are
// not Layer III or not at the record's rate give no audio, as nothing resamples them. libmpg123
// is loaded by the first decoder made; without it no decoder is Ready.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

struct mpg123_handle_struct;

namespace sonabrix {

struct Mpg123Library;

class Mpg123Decoder {
public:
    // The most bytes fed at once: the size of the handle's pooled feed buffers.
    static constexpr std::size_t kFeedPiece = 4096;

    Mpg123Decoder(uint32_t rate, uint16_t channels);

    // False when libmpg123 refused the handle or its settings.
    bool Ready() const { return handle_ != nullptr; }
    // Forgets the stream and opens a new one on the same handle; false when that failed.
    bool Restart();

    // Hands the decoder at most kFeedPiece more bytes of the stream; false when it failed.
    bool Feed(std::span<const uint8_t> bytes);

    struct Frame {
        enum class Kind { Audio, NeedMore, Failed };
        Kind kind;
        // The frame's samples (empty for a frame that gives none); valid until the next call.
        std::span<const uint8_t> audio;
    };
    // Decodes the next frame of what was fed.
    Frame Next();

private:
    struct Deleter {
        const Mpg123Library* library; // value-initialised to nullptr with an empty handle
        void operator()(mpg123_handle_struct* handle) const;
    };

    bool Configure();
    // The frame just decoded is Layer III and comes out in the record's format.
    bool OutputIsTheRecords() const;

    uint32_t rate_;
    uint16_t channels_;
    const Mpg123Library* library_;
    std::unique_ptr<mpg123_handle_struct, Deleter> handle_;
};

} // namespace sonabrix
