// A source whose record and data live in memory, with the reading habits a test needs: short
// reads, the end reported with the last data or by a later empty read, a 16-bit demand.
#pragma once

#include <cstdint>
#include <vector>

#include "sources/StrmTags.h"
#include "sources/cSoundInf.h"
#include "sources/cSoundSTRM.h"

namespace sonabrix::test {

class MemorySource : public cSoundSTRM, public cSoundInf {
public:
    MemorySource(std::vector<uint8_t> record, std::vector<uint8_t> data)
        : record_(std::move(record)), format_(AudioFormat::FromRecord(record_)),
          data_(std::move(data)) {}

    std::size_t maxPerRead = SIZE_MAX;
    bool endWithLastData = true; // End with the last bytes, else Ok and then End with none
    bool force16 = false;
    int reads = 0;

    cSoundInf& info() override { return *this; }
    std::vector<std::string> Extensions() const override { return {"mem"}; }
    bool Claims(FileRef&) const override { return false; } // no file is one
    bool EndOfStream() override { return at_ >= data_.size(); }
    bool Seekable() const override { return false; }
    std::span<const uint8_t> WFXPointer() const override { return record_; }
    const AudioFormat& Format() const override { return format_; }
    SourceStatus OpenSource(const std::string&) override { return SourceStatus::Ok; }
    SourceStatus CloseSource() override { return SourceStatus::Ok; }
    SourceStatus Read(std::span<uint8_t> destination, int32_t& delivered) override;
    SourceStatus SeekTo(int32_t, int32_t) override { return SourceStatus::Ok; }
    const WavMetadata& Metadata() const override { return metadata_; }

    StrmTags& Tags() override { return tags_; }
    bool Force16Bit() const override { return force16; }
    int32_t samplerate() const override { return 0; }
    int16_t channels() const override { return 0; }
    int16_t bitspersample() const override { return 16; }
    int32_t Bitrate() const override { return 0; }
    int32_t position() const override { return 0; }
    int32_t Duration() const override { return 0; }
    int64_t FramePosition() const override { return 0; }

private:
    std::vector<uint8_t> record_;
    AudioFormat format_;
    std::vector<uint8_t> data_;
    std::size_t at_ = 0;
    StrmTags tags_;
    WavMetadata metadata_;
};

} // namespace sonabrix::test
