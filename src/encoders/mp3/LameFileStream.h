// One MP3 stream as LAME encodes it for a file of its own: LAME chooses the output rate (it
// resamples where the input's is not MPEG's, or where the bit rate asks for a lower one) and
// the channel mode (mono for one channel; joint or plain stereo for two), and its first frame
// is the placeholder of the LAME/Xing header, which LametagFrame fills once the stream is
// flushed. No ID3 tag of LAME's: the writer makes its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "encoders/mp3/Mp3Settings.h"

struct lame_global_struct;

namespace sonabrix {

struct LameLibrary;

class LameFileStream {
public:
    LameFileStream() = default;

    // Sets LAME up for PCM of that rate and 1 or 2 channels: empty, or why LAME cannot be used
    // or refused the settings.
    std::string Open(const Mp3Settings& settings, int32_t rate, int16_t channels);
    bool IsOpen() const { return handle_ != nullptr; }
    void Close() { handle_.reset(); }

    // The output room Encode asks for a call of `frames` frames: 1.25 bytes per frame and 7200.
    static std::size_t OutputRoom(std::size_t frames);
    static constexpr std::size_t kFlushRoom = 7200;
    // A LAME tag frame is one frame: at most 1441 bytes at 320 kbit/s and 32 kHz.
    static constexpr std::size_t kTagRoom = 2048;

    // Encodes frames given as one array per channel of full-scale 32-bit samples (right ignored
    // for mono) into out (OutputRoom of them at least): the bytes written, negative when LAME
    // failed.
    int Encode(std::span<const int32_t> left, std::span<const int32_t> right,
               std::span<uint8_t> out);
    // Pads and encodes what LAME holds back into out (kFlushRoom at least).
    int Flush(std::span<uint8_t> out);
    // After Flush: the LAME/Xing frame with the stream's frame count, byte count, seek table,
    // encoder delay and padding, for the place of the stream's first frame; 0 bytes when LAME
    // has none (a frame too small to hold it).
    std::size_t LametagFrame(std::span<uint8_t> out) const;
    // The rate LAME encodes at.
    int32_t OutputRate() const;

private:
    struct Closer {
        const LameLibrary* lame;
        void operator()(lame_global_struct* handle) const;
    };

    const LameLibrary* lame_ = nullptr;
    std::unique_ptr<lame_global_struct, Closer> handle_;
};

} // namespace sonabrix
