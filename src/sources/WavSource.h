// What the WAV sources share, whether they read a file by its name (DecWAV) or a stream forward
// (StreamWAV): the walked header made a record that is little-endian and consistent, where the
// data lie, and the facts of the position they stand at. What the header says is presented as
// DecWAV.h describes it; how the bytes are reached is each source's own.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fileio/WavHeaderReader.h"
#include "fileio/WavMetadata.h"
#include "platform/acm/WaveFormat.h"
#include "sources/FrameTiming.h"
#include "sources/StrmTags.h"
#include "sources/cSoundInf.h"
#include "sources/cSoundSTRM.h"

namespace sonabrix {

class WavSource : public cSoundSTRM, public cSoundInf {
public:
    // The widest sample turned round (RIFX), in bytes.
    static constexpr int64_t kMaxSwapWidth = 8;

    // cSoundSTRM
    cSoundInf& info() override { return *this; }
    std::vector<std::string> Extensions() const override { return {"wav"}; }
    bool EndOfStream() override;
    SourceStatus Read(std::span<uint8_t> destination, int32_t& delivered) final;
    std::span<const uint8_t> WFXPointer() const override { return formatBuffer_; }
    const AudioFormat& Format() const override { return format_; }
    SourceStatus SeekTo(int32_t value, int32_t mode) override;
    const WavMetadata& Metadata() const override { return metadata_; }
    DataEnding Ending() const override { return ending_; }

    // cSoundInf
    StrmTags& Tags() override { return tags_; }
    bool Force16Bit() const override { return false; }
    int32_t samplerate() const override;
    int16_t channels() const override;
    int16_t bitspersample() const override;
    int32_t Bitrate() const override;
    int32_t position() const override;
    int32_t Duration() const override;
    int64_t FramePosition() const override;
    int64_t Frames() const override;

protected:
    static constexpr int64_t kUnknownPosition = -1;

    // Takes what the header and the metadata say; false, with nothing taken, when the format
    // record cannot be read safely.
    //   dataSize: the data's size, nothing for data of unknown length (read to their end);
    //   heldBytes: of the data, what the source holds as it is opened: a file's own length,
    //   which a file cut while it is read falls short of; nothing for a stream, which holds
    //   what its header claims until it ends (and ending earlier is no cut).
    bool Describe(WavHeader& header, WavMetadata metadata, std::optional<uint64_t> dataSize,
                  std::optional<int64_t> heldBytes);
    virtual bool IsOpen() const = 0;
    // Reads `out` from the position on, as far as the source holds it, and moves past what it
    // read: the bytes read, -1 when reading failed.
    virtual int64_t ReadData(std::span<uint8_t> out) = 0;
    // What a read hands out, from position `at`, before it is handed out.
    virtual void Delivering(int64_t /*at*/, std::span<uint8_t> /*bytes*/) {}
    // Where the source is read next; kUnknownPosition when nothing is open or it cannot tell.
    virtual int64_t Position() const = 0;
    // Moves the read position to `where`; false, the position unknown, when it cannot.
    virtual bool MoveTo(int64_t where) = 0;
    // Of `got` bytes read from `at`, those to hand out when the read met the end of the data
    // (fileEnded: the source's own end): at most to the last whole frame, the position moved
    // back to there. Notes where and how the data ended.
    int64_t EndOfData(int64_t at, int64_t got, bool fileEnded);
    int64_t DataEnd() const { return dataOffset_ + dataSize_; }
    // A read of up to `room` bytes from the position: where it starts, the bytes asked (no more
    // than one read hands out) and those of them the data still hold; nothing past the data's
    // end or at an unknown position, where a read delivers nothing and ends.
    struct ReadPlan {
        int64_t at = 0;
        int64_t requested = 0;
        int64_t want = 0;
    };
    std::optional<ReadPlan> PlanRead(std::size_t room) const;
    void NoteReadFailed() { ending_.readFailed = true; }

    int64_t dataOffset_ = 0;
    // Bytes of a sample to turn round as it is read: 0 when the data is handed out as stored.
    int64_t swapWidth_ = 0;

private:
    int64_t AlignToBlock(int64_t offset) const;
    // Milliseconds of the first `bytes` of the data: by its frames where the format or its fact
    // chunk tells them, else by the byte rate (0 without one).
    int32_t Milliseconds(int64_t bytes) const;

    int64_t dataSize_ = 0; // to the last whole frame of linear samples
    int64_t heldSize_ = 0; // of the data, what the source held when it was opened
    bool lengthKnown_ = true;
    bool watchesCuts_ = true; // whether an end before heldSize_ is a cut
    // The frame of linear samples, whose parts are not handed out; 0 for data of other blocks.
    int64_t frameBytes_ = 0;
    int64_t heldPart_ = 0; // of a frame past the last whole one, that the data chunk claims
    DataEnding ending_;
    FrameTiming timing_;
    std::vector<uint8_t> formatBuffer_;
    AudioFormat format_; // formatBuffer_'s, as presented
    StrmTags tags_;
    WavMetadata metadata_;
};

} // namespace sonabrix
