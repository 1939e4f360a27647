// MPEG Layer-3 test material: records field by field, the frame headers of a stream read back,
// streams made by LAME itself in the ways our encoder never writes them (variable and free bit
// rate, a LAME tag frame), and a deterministic tone with noise; for the driver's, encoder's and
// decoder's tests.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <lame/lame.h>
#include <random>
#include <span>
#include <vector>

#include "platform/Bytes.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix::test {

struct Mp3Fields {
    uint32_t avgBytes = 16000;
    uint16_t blockAlign = 1;
    uint16_t blockSize = 417;
    uint16_t extraBytes = 12; // cbSize; the extension is cut or zero-extended to it
    uint16_t id = 1;
    uint16_t tag = WAVE_FORMAT_MPEGLAYER3;
    uint16_t bits = 0;
};

// A record with the fields as given: the fixed part, then wID, fdwFlags 2, nBlockSize,
// nFramesPerBlock 1 and nCodecDelay 1393 as far as cbSize reaches.
inline std::vector<uint8_t> Mp3TestRecord(uint32_t rate, uint16_t channels, Mp3Fields f = {}) {
    WAVEFORMATEX w;
    w.wFormatTag = f.tag;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    w.nAvgBytesPerSec = f.avgBytes;
    w.nBlockAlign = f.blockAlign;
    w.wBitsPerSample = f.bits;
    std::vector<uint8_t> extra(std::max<std::size_t>(f.extraBytes, 12));
    WriteLE16(extra, 0, f.id);
    WriteLE32(extra, 2, 2);
    WriteLE16(extra, 6, f.blockSize);
    WriteLE16(extra, 8, 1);
    WriteLE16(extra, 10, 1393);
    extra.resize(f.extraBytes);
    return MakeWaveFormatRecord(w, extra);
}

struct MpegFrame {
    int version = 0; // 1, 2, or 25 for MPEG-2.5
    int layer = 0;
    uint32_t kbps = 0;
    uint32_t rate = 0;
    bool padding = false;
    bool mono = false;
    std::size_t at = 0;
    std::size_t bytes = 0;
};

// The frames of a stream of constant or variable bit rate that holds frames only, one after
// another; `rest` receives the bytes from the first one that starts no frame.
inline std::vector<MpegFrame> ReadFrames(std::span<const uint8_t> stream,
                                         std::size_t* rest = nullptr) {
    static constexpr std::array<uint32_t, 15> kMpeg1 = {0,   32,  40,  48,  56,  64,  80, 96,
                                                        112, 128, 160, 192, 224, 256, 320};
    static constexpr std::array<uint32_t, 15> kMpeg2 = {0,  8,  16, 24,  32,  40,  48, 56,
                                                        64, 80, 96, 112, 128, 144, 160};
    static constexpr std::array<uint32_t, 3> kRates = {44100, 48000, 32000};
    std::vector<MpegFrame> frames;
    std::size_t at = 0;
    while (stream.size() - at >= 4) {
        const uint32_t h = static_cast<uint32_t>(stream[at] << 24 | stream[at + 1] << 16 |
                                                 stream[at + 2] << 8 | stream[at + 3]);
        const uint32_t versionBits = (h >> 19) & 3;
        const uint32_t bitRate = (h >> 12) & 15;
        const uint32_t rateIndex = (h >> 10) & 3;
        if ((h >> 21) != 0x7FF || versionBits == 1 || ((h >> 17) & 3) == 0 || bitRate == 0 ||
            bitRate == 15 || rateIndex == 3) {
            break;
        }
        MpegFrame f;
        f.version = versionBits == 3 ? 1 : (versionBits == 2 ? 2 : 25);
        f.layer = 4 - static_cast<int>((h >> 17) & 3);
        f.kbps = (f.version == 1 ? kMpeg1 : kMpeg2)[bitRate];
        f.rate = kRates[rateIndex] / (f.version == 1 ? 1 : (f.version == 2 ? 2 : 4));
        f.padding = ((h >> 9) & 1) != 0;
        f.mono = ((h >> 6) & 3) == 3;
        f.at = at;
        f.bytes = (f.version == 1 ? 144 : 72) * f.kbps * 1000 / f.rate + (f.padding ? 1 : 0);
        if (f.layer != 3 || stream.size() - at < f.bytes) {
            break;
        }
        frames.push_back(f);
        at += f.bytes;
    }
    if (rest != nullptr) {
        *rest = stream.size() - at;
    }
    return frames;
}

// Whether a frame holds a Xing or Info tag where LAME writes one: after the side information.
inline bool HoldsInfoTag(std::span<const uint8_t> stream, const MpegFrame& f) {
    const std::size_t side = f.version == 1 ? (f.mono ? 17 : 32) : (f.mono ? 9 : 17);
    const auto at = f.at + 4 + side;
    if (at + 4 > stream.size()) {
        return false;
    }
    const std::string id(stream.begin() + static_cast<long>(at),
                         stream.begin() + static_cast<long>(at + 4));
    return id == "Xing" || id == "Info";
}

struct LameOptions {
    uint32_t kbps = 128;
    bool vbr = false;
    bool freeFormat = false;
    bool tag = false; // a LAME tag frame first, stating the delay and padding
};

// A Layer III stream made by LAME itself from interleaved samples.
inline std::vector<uint8_t> LameStream(std::span<const int16_t> samples, uint32_t rate,
                                       uint16_t channels, LameOptions o) {
    lame_t lame = lame_init();
    lame_set_in_samplerate(lame, static_cast<int>(rate));
    lame_set_out_samplerate(lame, static_cast<int>(rate));
    lame_set_num_channels(lame, channels);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    if (o.vbr) {
        lame_set_VBR(lame, vbr_default);
        lame_set_VBR_quality(lame, 2);
    } else {
        lame_set_VBR(lame, vbr_off);
        lame_set_brate(lame, static_cast<int>(o.kbps));
    }
    lame_set_free_format(lame, o.freeFormat ? 1 : 0);
    lame_set_bWriteVbrTag(lame, o.tag ? 1 : 0);
    lame_set_write_id3tag_automatic(lame, 0);
    EXPECT_GE(lame_init_params(lame), 0);
    const auto frames = static_cast<int>(samples.size() / channels);
    std::vector<int16_t> pcm(samples.begin(), samples.end());
    std::vector<uint8_t> out(samples.size() * 2 + 16384);
    const int room = static_cast<int>(out.size());
    int n = channels == 2
                ? lame_encode_buffer_interleaved(lame, pcm.data(), frames, out.data(), room)
                : lame_encode_buffer(lame, pcm.data(), nullptr, frames, out.data(), room);
    EXPECT_GE(n, 0);
    n += lame_encode_flush(lame, out.data() + n, room - n);
    out.resize(static_cast<std::size_t>(n));
    if (o.tag) {
        // The frame LAME reserved at the start, now with the stream's figures.
        std::vector<uint8_t> tag(4096);
        const std::size_t size = lame_get_lametag_frame(lame, tag.data(), tag.size());
        EXPECT_GT(size, 0u);
        std::copy_n(tag.begin(), size, out.begin());
    }
    lame_close(lame);
    return out;
}

// A tone gliding over three octaves with noise, different per channel, the same every time.
inline std::vector<int16_t> ToneWithNoise(std::size_t frames, uint16_t channels, uint32_t rate,
                                          uint32_t seed = 1) {
    std::vector<int16_t> out(frames * channels);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, 600);
    double phase = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(frames);
        phase += 2 * 3.14159265358979 * 220 * std::pow(8.0, t) / rate;
        for (std::size_t c = 0; c < channels; ++c) {
            const double v = 9000 * std::sin(phase * static_cast<double>(c + 1)) + noise(rng);
            out[i * channels + c] = static_cast<int16_t>(std::lround(v));
        }
    }
    return out;
}

} // namespace sonabrix::test
