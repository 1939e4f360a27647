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

#include "fileio/FileRef.h"
#include "sources/WavSource.h"

namespace sonabrix {

class DecWAV final : public WavSource {
public:
    DecWAV() = default;
    ~DecWAV() override;
    DecWAV(const DecWAV&) = delete;
    DecWAV& operator=(const DecWAV&) = delete;

    // A RIFF, RIFX, RF64 or BW64 form of type WAVE.
    bool Claims(FileRef& file) const override;
    bool Seekable() const override { return true; }
    SourceStatus OpenSource(const std::string& fileName) override;
    SourceStatus CloseSource() override;
    bool HandsOutStored() const override { return file_.IsOpen() && swapWidth_ <= 1; }
    SourceStatus TakeStored(std::size_t bytes, FileRange& taken) override;

private:
    // Turns the samples of `bytes`, read from file position `at`, little-endian. A sample cut by
    // either end of `bytes` is read whole from the file to turn its part; one the data does not
    // hold whole stays as stored.
    void TurnSamples(int64_t at, std::span<uint8_t> bytes);
    // Turns the part of `bytes` (read from `at`) that the sample starting at `sampleAt` covers.
    void TurnCutSample(int64_t sampleAt, int64_t at, std::span<uint8_t> bytes);

    // Where the file is read next: kept here, so asking costs no system call; after a failed
    // read or seek the file is asked once. -1 when no file is open or the file cannot tell.
    bool IsOpen() const override { return file_.IsOpen(); }
    int64_t ReadData(std::span<uint8_t> out) override;
    void Delivering(int64_t at, std::span<uint8_t> bytes) override;
    int64_t Position() const override;
    bool MoveTo(int64_t where) override;

    mutable FileRef file_;
    mutable int64_t readPosition_ = kUnknownPosition;
};

} // namespace sonabrix
