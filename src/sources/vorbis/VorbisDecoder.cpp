/*
 * Opens an Ogg Vorbis stream through callbacks that read `file_`, checks that one format covers
 * all its links, and then hands out its samples a block at a time. libvorbisfile is given the
 * decoder's own address as its data source, so the callbacks can find the object, which has to
 * stay where it was made. Open must have succeeded before Next, Seek or Metadata is called, as
 * they work on `vf_`.
 */
#include "sources/vorbis/VorbisDecoder.h"

#include <limits>
#include <span>
#include <string_view>

#include "sources/decoded/ChannelOrder.h"
#include "sources/decoded/FileCallbacks.h"
#include "sources/decoded/FloatPacking.h"
#include "sources/decoded/VorbisComments.h"

namespace sonabrix {
namespace {

// Frames asked of the decoder a call; it hands out at most one packet's.
constexpr int kFramesPerCall = 4096;

VorbisDecoder& Self(void* self) {
    return *static_cast<VorbisDecoder*>(self);
}

} // namespace

VorbisDecoder::VorbisDecoder(const VorbisLibrary& vorbis, FileRef file)
    : vorbis_(vorbis), file_(std::move(file)) {}

VorbisDecoder::~VorbisDecoder() {
    // Set only once the library's open has succeeded; before that `vf_` holds nothing for ov_clear
    // to free.
    if (opened_) {
        vorbis_.clear(&vf_);
    }
}

std::unique_ptr<VorbisDecoder> VorbisDecoder::Open(const VorbisLibrary& vorbis, FileRef file,
                                                   std::string& why) {
    auto d = std::make_unique<VorbisDecoder>(vorbis, std::move(file));
    // No close callback: the file belongs to `file_`, which outlives the ov_clear call in the
    // destructor's body.
    const ov_callbacks callbacks{OnRead, OnSeek, nullptr, OnTell};
    if (FileSeek(d->file_, 0, platform::FILE_BEGIN) != 0 ||
        vorbis.open(d.get(), &d->vf_, nullptr, 0, callbacks) != 0) {
        why = "the file holds no Vorbis stream that can be read";
        return nullptr;
    }
    d->opened_ = true;
    const vorbis_info* first = vorbis.info(&d->vf_, 0);
    // 255 is also the size of `order_`, which is later read one entry per channel.
    if (first == nullptr || first->channels < 1 || first->channels > 255 || first->rate <= 0) {
        why = "the Vorbis stream's header states no format that can be decoded";
        return nullptr;
    }
    const long links = vorbis.streams(&d->vf_);
    // Link 0 is the reference, so the comparison starts at 1; the message counts from 1, so index
    // 1 is named link 2.
    for (int link = 1; link < links; ++link) {
        const vorbis_info* v = vorbis.info(&d->vf_, link);
        if (v == nullptr || v->channels != first->channels || v->rate != first->rate) {
            why = "the file is a chain of Vorbis streams of different formats (link " +
                  std::to_string(link + 1) + " of " + std::to_string(links) +
                  "), which is not read";
            return nullptr;
        }
    }
    StreamInfo& info = d->info_;
    info.rate = static_cast<uint32_t>(first->rate);
    info.channels = static_cast<uint16_t>(first->channels);
    // Link -1 asks for the whole chain; a negative answer is an error code, stored as the one
    // value -1.
    const ogg_int64_t total = vorbis.pcmTotal(&d->vf_, -1);
    info.frames = total >= 0 ? total : -1;
    const long average = vorbis.bitrate(&d->vf_, -1);
    // Without a measured average the first link's nominal rate stands in, and a header that leaves
    // it negative gives 0.
    info.bitrate = average > 0 ? static_cast<int32_t>(average)
                               : static_cast<int32_t>(std::max(first->bitrate_nominal, 0L));
    VorbisToWaveOrder(first->channels, d->order_);
    return d;
}

WavMetadata VorbisDecoder::Metadata() {
    WavMetadata metadata;
    const vorbis_comment* c = vorbis_.comment(&vf_, 0);
    if (c != nullptr) {
        AddVorbisComments(c->user_comments, c->comment_lengths, c->comments, metadata);
    }
    return metadata;
}

FrameDecoder::Step VorbisDecoder::Next(std::vector<uint8_t>& out) {
    for (;;) {
        float** planes = nullptr;
        int link = 0;
        const long got = vorbis_.readFloat(&vf_, &planes, kFramesPerCall, &link);
        // OV_HOLE is itself negative, so it has to be caught before the general error test below.
        if (got == OV_HOLE) {
            ++holes_;
            continue;
        }
        if (got < 0) {
            failure_ = "the Vorbis data cannot be decoded";
            return Step::Failed;
        }
        if (got == 0) {
            return AtEnd(holes_, "Vorbis", failure_);
        }
        const vorbis_info* v = vorbis_.info(&vf_, link);
        // The planes hold this link's channels, while the span over them is sized by `info_`; with
        // fewer channels in the link it would read past them.
        if (v == nullptr || v->channels != info_.channels) {
            failure_ = "a link of the chain has other channels";
            return Step::Failed;
        }
        AppendPlanarFloats(std::span<const float* const>(planes, info_.channels),
                           static_cast<std::size_t>(got), std::span(order_).first(info_.channels),
                           out);
        return Step::Ok;
    }
}

bool VorbisDecoder::Seek(int64_t frame) {
    if (vorbis_.pcmSeek(&vf_, frame) == 0) {
        return true;
    }
    failure_ = "the Vorbis stream could not be sought";
    return false;
}

size_t VorbisDecoder::OnRead(void* into, size_t size, size_t count, void* self) {
    // Guards the division and `size * count`: a zero size or a product beyond size_t reads
    // nothing.
    if (size == 0 || count > std::numeric_limits<size_t>::max() / size) {
        return 0;
    }
    // The result counts whole items, not bytes: 10 bytes read at a size of 4 give 2.
    const int64_t got =
        ReadForDecoder(Self(self).file_, std::span(static_cast<uint8_t*>(into), size * count));
    // A failed read is the end of the data to libvorbisfile, which then stops.
    return got <= 0 ? 0 : static_cast<size_t>(got) / size;
}

int VorbisDecoder::OnSeek(void* self, ogg_int64_t offset, int whence) {
    return SeekForDecoder(Self(self).file_, offset, whence);
}

long VorbisDecoder::OnTell(void* self) {
    return static_cast<long>(FilePos(Self(self).file_));
}

} // namespace sonabrix
