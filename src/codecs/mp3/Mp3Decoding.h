// MPEG audio Layer III to 16-bit PCM at the record's rate and channels with libmpg123: the
// source is a byte stream (frames of any size, constant, variable or free bit rate, junk between
// them skipped), fed to the decoder as it asks for more, and decoded frame by frame. A frame's
// samples that the caller has no room for are held and handed out on the next calls. A stream
// that ends inside a frame decodes as far as its last whole frame; a stream the decoder fails on
// gives nothing more until a Reset.
#pragma once

#include "codecs/mp3/Mp3Format.h"
#include "codecs/mp3/Mpg123Decoder.h"
#include "platform/ByteQueue.h"
#include "platform/acm/AcmDriver.h"

namespace sonabrix {

class Mp3Decoding final : public AcmConversion {
public:
    // nullptr when libmpg123 refuses the handle.
    static std::unique_ptr<Mp3Decoding> Open(const Mp3Format& format);
    explicit Mp3Decoding(const Mp3Format& format);

    uint32_t SourceBlockBytes() const override { return 1; }
    // For a whole stream: every frame given out is a Layer III frame at the record's rate, at
    // least its 4-byte header and the side information of a mono frame (17 bytes for MPEG-1, 9
    // below) long, and gives one frame of samples; one more frame for what the decoder holds.
    uint64_t DestinationBound(uint64_t srcBytes) const override;
    uint64_t SourceFor(uint64_t dstBytes) const override;
    void Reset() override;
    Transfer Convert(std::span<const uint8_t> src, std::span<uint8_t> dst, bool end) override;

    bool Ready() const { return decoder_.Ready(); }

private:
    uint32_t shortestFrame_; // bytes of the shortest Layer III frame
    uint32_t pcmFrame_;      // PCM bytes of one MPEG frame
    Mpg123Decoder decoder_;
    ByteQueue held_; // output the caller had no room for
    bool started_ = false;
    bool failed_ = false;
};

} // namespace sonabrix
