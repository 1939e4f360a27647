#include "sources/StreamWAV.h"

#include <algorithm>
#include <array>

#include "fileio/MetadataReader.h"
#include "fileio/WavHeaderReader.h"
#include "fileio/WavStreamHead.h"

namespace sonabrix {
namespace {

constexpr std::size_t kDiscardBytes = std::size_t{64} << 10;

} // namespace

StreamWAV::Opening StreamWAV::OpenStream(std::shared_ptr<SourceStream> stream) {
    CloseSource();
    StreamHead head = ReadStreamHead(*stream);
    switch (head.outcome) {
    case StreamHead::Outcome::Read:
        break;
    case StreamHead::Outcome::NotWave:
        return Opening::NotWave;
    case StreamHead::Outcome::NeedsFile:
        return Opening::NeedsFile;
    case StreamHead::Outcome::Failed:
        return Opening::Failed;
    }
    WavHeader header = ReadWavHeader(head.bytes);
    const auto dataOffset = static_cast<int64_t>(head.bytes.size());
    // A header a file's reader would refuse is refused as the file's reader refuses it.
    if (!header.data || header.data->offset != dataOffset || header.record.empty()) {
        return Opening::NeedsFile;
    }
    WavMetadata metadata = ReadWavMetadata(head.bytes, header);
    // Data of a stream's size end where the form says it ends, where it says so.
    std::optional<uint64_t> dataSize = head.dataSize;
    if (!dataSize && head.formEnd && *head.formEnd > head.bytes.size()) {
        dataSize = *head.formEnd - head.bytes.size();
    }
    if (!Describe(header, std::move(metadata), dataSize, std::nullopt)) {
        return Opening::NeedsFile;
    }
    // Samples turned round across the reads' edges need a look back no stream gives.
    if (swapWidth_ > 1) {
        return Opening::NeedsFile;
    }
    stream_ = std::move(stream);
    position_ = dataOffset;
    ended_ = false;
    return Opening::Open;
}

SourceStatus StreamWAV::CloseSource() {
    stream_.reset();
    position_ = kUnknownPosition;
    return SourceStatus::Ok;
}

int64_t StreamWAV::ReadData(std::span<uint8_t> out) {
    const int64_t got = ReadFully(*stream_, out);
    if (got < 0) {
        position_ = kUnknownPosition;
        NoteReadFailed();
        return -1;
    }
    position_ += got;
    ended_ = ended_ || static_cast<std::size_t>(got) < out.size();
    return got;
}

bool StreamWAV::MoveTo(int64_t where) {
    if (!stream_) {
        return false;
    }
    // Back only over what a stream that has ended gave past its last whole frame.
    if (where < position_) {
        if (!ended_) {
            return false;
        }
        position_ = where;
        return true;
    }
    std::array<uint8_t, kDiscardBytes> discard{};
    while (position_ >= 0 && position_ < where) {
        const auto step =
            static_cast<std::size_t>(std::min<int64_t>(where - position_, discard.size()));
        const int64_t got = ReadFully(*stream_, std::span(discard).first(step));
        if (got < 0) {
            position_ = kUnknownPosition;
            NoteReadFailed();
            return false;
        }
        position_ += got;
        if (static_cast<std::size_t>(got) < step) {
            ended_ = true;
            return false;
        }
    }
    return position_ == where;
}

} // namespace sonabrix
