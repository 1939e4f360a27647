// The WAV file source: opens a WAVE file (RIFF, RIFX, RF64 or BW64) once, reads its header in
// one walk and hands out the data bytes, whatever their format; decoding is the converter's job.
// What it presents is always the little-endian form: the record of a RIFX file with its fields
// turned round, and its integer and float samples each turned round as they are read. A PCM or
// float record with a block align or byte rate of 0 is presented with them derived from the
// channels and bits, and so is an integer PCM record whose block align is not one frame of
// them (with a note in the metadata). Positions are 64-bit; durations and positions in
// milliseconds saturate at the largest int32. Durations and positions count the frames the data
// holds (by the "fact" chunk for block-coded data that has one), a data chunk that claims more
// than the file holds counting what it holds. The metadata chunks are read once, at opening. The
// data of PCM or float samples end at their last whole frame: a part of a frame at the end,
// where a file was cut, is not handed out, as other readers drop it too.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fileio/FileRef.h"
#include "fileio/WavMetadata.h"
#include "sources/FrameTiming.h"
#include "sources/StrmTags.h"
#include "sources/cSoundInf.h"
#include "sources/cSoundSTRM.h"

namespace sonabrix {

class DecWAV final : public cSoundSTRM, public cSoundInf {
public:
    DecWAV() = default;
    ~DecWAV() override;
    DecWAV(const DecWAV&) = delete;
    DecWAV& operator=(const DecWAV&) = delete;

    // cSoundSTRM
    cSoundInf& info() override { return *this; }
    std::vector<std::string> Extensions() const override { return {"wav"}; }
    // A RIFF, RIFX, RF64 or BW64 form of type WAVE.
    bool Claims(FileRef& file) const override;
    bool EndOfStream() override;
    bool Seekable() const override { return true; }
    std::span<const uint8_t> WFXPointer() const override { return formatBuffer_; }
    const AudioFormat& Format() const override { return format_; }
    SourceStatus OpenSource(const std::string& fileName) override;
    SourceStatus CloseSource() override;
    SourceStatus Read(std::span<uint8_t> destination, int32_t& delivered) override;
    SourceStatus SeekTo(int32_t value, int32_t mode) override;
    const WavMetadata& Metadata() const override { return metadata_; }
    bool HandsOutStored() const override { return file_.IsOpen() && swapWidth_ <= 1; }
    SourceStatus TakeStored(std::size_t bytes, FileRange& taken) override;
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
    int64_t Frames() const override { return timing_.Frames().value_or(-1); }

private:
    int64_t AlignToBlock(int64_t offset) const;
    int64_t DataEnd() const { return dataOffset_ + dataSize_; }
    // Of `got` bytes read from `at`, those to hand out when the read met the end of the data
    // (fileEnded: the file's end): at most to the last whole frame, the file's position moved
    // back to there. Notes where and how the data ended.
    int64_t EndOfData(int64_t at, int64_t got, bool fileEnded);
    // Turns the samples of `bytes`, read from file position `at`, little-endian. A sample cut by
    // either end of `bytes` is read whole from the file to turn its part; one the data does not
    // hold whole stays as stored.
    void TurnSamples(int64_t at, std::span<uint8_t> bytes);
    // Turns the part of `bytes` (read from `at`) that the sample starting at `sampleAt` covers.
    void TurnCutSample(int64_t sampleAt, int64_t at, std::span<uint8_t> bytes);
    // Milliseconds of the first `bytes` of the data: by its frames where the format or its fact
    // chunk tells them, else by the byte rate (0 without one).
    int32_t Milliseconds(int64_t bytes) const;

    // Where the file is read next: kept here, so asking costs no system call; after a failed
    // read or seek the file is asked once. -1 when no file is open or the file cannot tell.
    int64_t Position() const;

    static constexpr int64_t kUnknownPosition = -1;
    mutable FileRef file_;
    mutable int64_t readPosition_ = kUnknownPosition;
    int64_t dataOffset_ = 0;
    int64_t dataSize_ = 0; // to the last whole frame of linear samples
    int64_t heldSize_ = 0; // of the data, what the file held when it was opened
    // The frame of linear samples, whose parts are not handed out; 0 for data of other blocks.
    int64_t frameBytes_ = 0;
    int64_t heldPart_ = 0; // of a frame past the last whole one, that the data chunk claims
    DataEnding ending_;
    FrameTiming timing_;
    // Bytes of a sample to turn round as it is read: 0 when the data is handed out as stored.
    int64_t swapWidth_ = 0;
    std::vector<uint8_t> formatBuffer_;
    AudioFormat format_; // formatBuffer_'s, as presented
    StrmTags tags_;
    WavMetadata metadata_;
};

} // namespace sonabrix
