/*
 * Reads the front of a WAVE stream strictly forward, keeping every chunk's bytes, and stops right
 * after the data chunk's header, so the next read of the stream gives the first byte of audio.
 * ReadStreamHead runs one HeadReader, whose Read pulls the form head, then chunk after chunk,
 * through Take and ReadFully. The sizes found then decide whether the stream can be used as it
 * comes or the outcome is NeedsFile. Bytes already taken go back with the outcome, whichever it
 * is.
 */
#include "fileio/WavStreamHead.h"

#include "platform/Bytes.h"
#include "platform/Numeric.h"

namespace sonabrix {
namespace {

constexpr std::size_t kFormHead = 12;
constexpr std::size_t kChunkHead = 8;
constexpr uint32_t kStreamSize = 0xFFFFFFFFu;
// riffSize and dataSize of a ds64 chunk, the first two of its fields.
constexpr std::size_t kDs64Sizes = 16;

uint32_t Id(std::span<const uint8_t> bytes, std::size_t at) {
    return ReadLE32(bytes, at);
}

// A size that 0 or all ones leaves to the stream's end.
std::optional<uint64_t> Stated(uint64_t size, uint64_t allOnes) {
    return size == 0 || size == allOnes ? std::nullopt : std::optional<uint64_t>(size);
}

// Good for one Read: Ends moves the collected head out of the object.
class HeadReader {
public:
    explicit HeadReader(SourceStream& stream) : stream_(stream) {}

    StreamHead Read();

private:
    // Appends the next `count` bytes; false with the outcome set when they do not come.
    bool Take(std::size_t count);
    StreamHead Ends(StreamHead::Outcome outcome) {
        head_.outcome = outcome;
        return std::move(head_);
    }
    // Depends on big_, so Read sets that from the form's id before the first size is read.
    uint32_t SizeAt(std::size_t at) const {
        return big_ ? ReadBE32(head_.bytes, at) : ReadLE32(head_.bytes, at);
    }

    SourceStream& stream_;
    StreamHead head_;
    bool big_ = false;
    std::optional<uint64_t> ds64Riff_; // the ds64 chunk's sizes, where it states them
    std::optional<uint64_t> ds64Data_;
};

bool HeadReader::Take(std::size_t count) {
    const std::size_t at = head_.bytes.size();
    // The buffer never grows past kMaxStreamHead, so the subtraction cannot wrap; testing before
    // the resize keeps a huge declared size from being allocated.
    if (count > kMaxStreamHead - at) {
        head_.outcome = StreamHead::Outcome::NeedsFile;
        return false;
    }
    head_.bytes.resize(at + count);
    const int64_t got = ReadFully(stream_, std::span(head_.bytes).subspan(at));
    if (got < 0) {
        head_.bytes.resize(at);
        head_.outcome = StreamHead::Outcome::Failed;
        return false;
    }
    // After a short read the buffer keeps just the bytes that came, without the zeros the resize
    // added.
    head_.bytes.resize(at + static_cast<std::size_t>(got));
    if (static_cast<std::size_t>(got) < count) {
        head_.outcome = StreamHead::Outcome::NeedsFile;
        return false;
    }
    return true;
}

StreamHead HeadReader::Read() {
    if (!Take(kFormHead)) {
        // A stream that ends within the first 12 bytes is no WAVE, so Take's NeedsFile is replaced
        // here; a read error stays Failed.
        return Ends(head_.outcome == StreamHead::Outcome::Failed ? StreamHead::Outcome::Failed
                                                                 : StreamHead::Outcome::NotWave);
    }
    const uint32_t form = Id(head_.bytes, 0);
    const bool rf64 = form == FourCC("RF64") || form == FourCC("BW64");
    big_ = form == FourCC("RIFX");
    if (Id(head_.bytes, 8) != FourCC("WAVE") || !(rf64 || big_ || form == FourCC("RIFF"))) {
        return Ends(StreamHead::Outcome::NotWave);
    }
    const uint32_t formSize = SizeAt(4);
    std::optional<uint64_t> riffSize = Stated(formSize, kStreamSize);
    bool formatSeen = false;
    bool first = true;
    for (;;) {
        const std::size_t at = head_.bytes.size();
        if (!Take(kChunkHead)) {
            return Ends(head_.outcome);
        }
        const uint32_t id = Id(head_.bytes, at);
        const uint32_t size = SizeAt(at + 4);
        if (id == FourCC("data")) {
            head_.dataSize = Stated(size, kStreamSize);
            break;
        }
        // Must come before the padding below: only the data chunk may leave its size open, and
        // adding the pad byte to an all-ones size would wrap to 0.
        if (size == kStreamSize) {
            return Ends(StreamHead::Outcome::NeedsFile);
        }
        if (!Take(size + (size & 1u))) {
            return Ends(head_.outcome);
        }
        formatSeen = formatSeen || id == FourCC("fmt ");
        // Sixteen bytes or more means both 64-bit sizes lie inside the body just taken.
        if (rf64 && first && id == FourCC("ds64") && size >= kDs64Sizes) {
            const auto body = std::span<const uint8_t>(head_.bytes).subspan(at + kChunkHead);
            ds64Riff_ = Stated(ReadLE64(body, 0), ~uint64_t{0});
            ds64Data_ = Stated(ReadLE64(body, 8), ~uint64_t{0});
        }
        first = false;
    }
    if (rf64) {
        // Sizes of all ones defer to the ds64 chunk.
        riffSize = formSize == kStreamSize ? ds64Riff_ : riffSize;
        // The loop ends with the data header as the last bytes held, so its size field is the
        // final four.
        const uint32_t dataField = SizeAt(head_.bytes.size() - 4);
        head_.dataSize = dataField == kStreamSize ? ds64Data_ : Stated(dataField, kStreamSize);
    }
    head_.formEnd =
        riffSize ? std::optional<uint64_t>(SaturatingAdd(*riffSize, kChunkHead)) : std::nullopt;
    if (!formatSeen) {
        return Ends(StreamHead::Outcome::NeedsFile);
    }
    // Room for a chunk's header past the data: a chunk a file's reader would find there. Data
    // of size 0 are a stream's only where the form's size leaves no room for one.
    const uint64_t dataSize = head_.dataSize.value_or(0);
    const uint64_t dataEnd =
        SaturatingAdd(SaturatingAdd(head_.bytes.size(), dataSize), uint64_t{dataSize & 1u});
    const bool allOnes = !head_.dataSize && SizeAt(head_.bytes.size() - 4) == kStreamSize;
    // With a 44-byte head and 5 data bytes, dataEnd is 50 with the pad byte. A form size of 50
    // gives formEnd 58, room for another chunk header, hence NeedsFile; a form size of 42 ends at
    // 50 and is Read.
    if (head_.formEnd && !allOnes && *head_.formEnd >= SaturatingAdd(dataEnd, kChunkHead)) {
        return Ends(StreamHead::Outcome::NeedsFile);
    }
    return Ends(StreamHead::Outcome::Read);
}

} // namespace

StreamHead ReadStreamHead(SourceStream& stream) {
    return HeadReader(stream).Read();
}

// Repeats short reads until the destination is full or a read gives 0, the end of the stream. A
// count below the destination's size therefore means the end; an error gives -1 even when earlier
// reads brought bytes.
int64_t ReadFully(SourceStream& stream, std::span<uint8_t> destination) {
    std::size_t done = 0;
    while (done < destination.size()) {
        const int64_t got = stream.Read(destination.subspan(done));
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<int64_t>(done);
}

} // namespace sonabrix
