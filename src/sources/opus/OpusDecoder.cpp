/*
 * Decodes an Ogg Opus file to interleaved float samples through function pointers into
 * libopusfile. Open creates the decoder, passes its address to the library as the callbacks'
 * stream, then checks the links and fills in the stream's properties, the channel order and the
 * sample buffer that Next relies on. During opening, reading and seeking, the library calls back
 * into OnRead, OnSeek and OnTell, which recover the decoder from that address and work on its
 * file. The object must therefore stay at one address for as long as the library's handle lives.
 */
#include "sources/opus/OpusDecoder.h"

#include <numeric>
#include <span>
#include <string_view>

#include "sources/decoded/ChannelOrder.h"
#include "sources/decoded/FileCallbacks.h"
#include "sources/decoded/FloatPacking.h"
#include "sources/decoded/VorbisComments.h"

namespace sonabrix {
namespace {

// 120 ms at 48 kHz: the longest Opus packet, which one call may hand out whole.
constexpr std::size_t kFramesPerCall = 5760;

OpusDecoder& Self(void* self) {
    return *static_cast<OpusDecoder*>(self);
}

} // namespace

OpusDecoder::OpusDecoder(const OpusLibrary& opus, FileRef file)
    : opus_(opus), file_(std::move(file)) {}

OpusDecoder::~OpusDecoder() {
    // The handle is null when Open gave up before the library accepted the file. It is freed here,
    // before the members are destroyed, so file_ still exists during the call.
    if (of_ != nullptr) {
        opus_.free(of_);
    }
}

std::unique_ptr<OpusDecoder> OpusDecoder::Open(const OpusLibrary& opus, FileRef file,
                                               std::string& why) {
    auto d = std::make_unique<OpusDecoder>(opus, std::move(file));
    // The null close callback leaves the file to file_, which closes it in its own time; op_free
    // does not touch it.
    const OpusFileCallbacks callbacks{OnRead, OnSeek, OnTell, nullptr};
    int error = 0;
    if (FileSeek(d->file_, 0, platform::FILE_BEGIN) == 0) {
        d->of_ = opus.open(d.get(), &callbacks, nullptr, 0, &error);
    }
    // A file whose later pages are damaged can still be read from its start, as a stream:
    // without the length its last page gives, and without seeking.
    if (d->of_ == nullptr && (error == OP_EBADLINK || error == OP_EBADTIMESTAMP) &&
        FileSeek(d->file_, 0, platform::FILE_BEGIN) == 0) {
        // Null seek and tell callbacks make libopusfile treat the source as unseekable, so it does
        // not look for the last page. The rewind above is needed because the first attempt has
        // moved the file.
        const OpusFileCallbacks forward{OnRead, nullptr, nullptr, nullptr};
        d->of_ = opus.open(d.get(), &forward, nullptr, 0, &error);
        d->streamed_ = d->of_ != nullptr;
    }
    if (d->of_ == nullptr) {
        why = "the file holds no Opus stream that can be read (libopusfile error " +
              std::to_string(error) + ")";
        return nullptr;
    }
    const OpusHead* first = opus.head(d->of_, 0);
    // The upper bound matches the size of order_, which is filled for this many channels below.
    if (first == nullptr || first->channel_count < 1 || first->channel_count > 255) {
        why = "the Opus stream's header states no format that can be decoded";
        return nullptr;
    }
    const int links = opus.linkCount(d->of_);
    // The first link sets the channel count for the whole output, so each later one is compared
    // with it. An unseekable source reports one link, and this loop then checks nothing.
    for (int link = 1; link < links; ++link) {
        const OpusHead* h = opus.head(d->of_, link);
        if (h == nullptr || h->channel_count != first->channel_count) {
            why = "the file is a chain of Opus streams of different channels (link " +
                  std::to_string(link + 1) + " of " + std::to_string(links) +
                  "), which is not read";
            return nullptr;
        }
    }
    StreamInfo& info = d->info_;
    info.channels = static_cast<uint16_t>(first->channel_count);
    info.originalRate = first->input_sample_rate;
    const ogg_int64_t total = opus.pcmTotal(d->of_, -1);
    // libopusfile returns a negative code for the total of an unseekable source; it is stored as
    // -1, the mark for an unknown length.
    info.frames = total >= 0 ? total : -1;
    const opus_int32 average = opus.bitrate(d->of_, -1);
    info.bitrate = average > 0 ? average : 0;
    if (first->mapping_family == 1) {
        VorbisToWaveOrder(first->channel_count, d->order_);
    } else {
        std::iota(d->order_.begin(), d->order_.begin() + first->channel_count, 0);
    }
    // The buffer counts floats, not frames: stereo needs 5760 x 2 = 11520.
    d->samples_.resize(kFramesPerCall * info.channels);
    return d;
}

WavMetadata OpusDecoder::Metadata() {
    WavMetadata metadata;
    const OpusTags* t = opus_.tags(of_, 0);
    if (t != nullptr) {
        AddVorbisComments(t->user_comments, t->comment_lengths, t->comments, metadata);
    }
    if (streamed_) {
        metadata.warnings.push_back("the Opus file's end cannot be read: it is read from its "
                                    "start as a stream, without its length or seeking");
    }
    if (info_.originalRate != 0 && info_.originalRate != kRate) {
        metadata.notes.push_back("the Opus stream was made from " +
                                 std::to_string(info_.originalRate) +
                                 " Hz audio; it decodes at 48000 Hz");
    }
    return metadata;
}

FrameDecoder::Step OpusDecoder::Next(std::vector<uint8_t>& out) {
    for (;;) {
        int link = 0;
        const int got =
            opus_.readFloat(of_, samples_.data(), static_cast<int>(samples_.size()), &link);
        // A hole is a gap in the data, not the end of it: the next call continues after it, so it
        // is only counted.
        if (got == OP_HOLE) {
            ++holes_;
            continue;
        }
        if (got < 0) {
            failure_ = "the Opus data cannot be decoded";
            return Step::Failed;
        }
        if (got == 0) {
            return AtEnd(holes_, "Opus", failure_);
        }
        // Links of a streamed file come to light only as they are reached, so the channel count is
        // checked again here. The packing below uses info_.channels and would misread samples of
        // another count.
        const OpusHead* h = opus_.head(of_, link);
        if (h == nullptr || h->channel_count != info_.channels) {
            failure_ = "a link of the chain has other channels";
            return Step::Failed;
        }
        // The library returns samples per channel: 960 in stereo means 1920 floats of the buffer
        // are valid.
        AppendInterleavedFloats(
            std::span(samples_).first(static_cast<std::size_t>(got) * info_.channels),
            std::span(order_).first(info_.channels), out);
        return Step::Ok;
    }
}

bool OpusDecoder::Seek(int64_t frame) {
    // A streamed file is refused without asking the library, as it was opened with no seek
    // callback.
    if (!streamed_ && opus_.pcmSeek(of_, frame) == 0) {
        return true;
    }
    failure_ = "the Opus stream could not be sought";
    return false;
}

int OpusDecoder::OnRead(void* self, unsigned char* into, int bytes) {
    // This must come before the cast to size_t, which would turn a negative count into a huge
    // span.
    if (bytes <= 0) {
        return 0;
    }
    const int64_t got =
        ReadForDecoder(Self(self).file_, std::span(into, static_cast<std::size_t>(bytes)));
    return got < 0 ? -1 : static_cast<int>(got);
}

int OpusDecoder::OnSeek(void* self, opus_int64 offset, int whence) {
    return SeekForDecoder(Self(self).file_, offset, whence);
}

opus_int64 OpusDecoder::OnTell(void* self) {
    return FilePos(Self(self).file_);
}

} // namespace sonabrix
