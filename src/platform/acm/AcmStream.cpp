/*
 * Looks for a way between two format records, wraps the conversion found, and runs each call on it
 * under one set of rules: reset at the start, whole blocks mid-stream, counts kept within the
 * buffers. The handle-shaped Size and Convert translate flags and header fields, hand the work to
 * the plain forms, and turn the outcome into status codes.
 */
#include "platform/acm/AcmStream.h"

#include <algorithm>
#include <limits>

#include "platform/acm/StreamOpening.h"

namespace sonabrix {
namespace {

// Zero is treated like a size too large: 4294967295 passes, while 0 and 4294967296 both give
// nothing, so a caller cannot tell the two apart.
std::optional<uint32_t> Fits32(uint64_t size) {
    if (size == 0 || size > std::numeric_limits<uint32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(size);
}

} // namespace

AcmStream::AcmStream(std::unique_ptr<AcmConversion> conversion)
    : conversion_(std::move(conversion)) {}

AcmStream::Opened AcmStream::Open(std::span<const uint8_t> source,
                                  std::span<const uint8_t> destination,
                                  const StreamSettings& settings) {
    if (!ValidRecord(source) || !ValidRecord(destination)) {
        return {};
    }
    auto opened =
        OpenConversion(InstalledDrivers(), source, destination, Staging::ThroughPcm, settings);
    if (!opened.conversion) {
        return {nullptr, std::move(opened.missingLibrary)};
    }
    auto stream = std::make_unique<AcmStream>(std::move(opened.conversion));
    stream->formats_ = std::move(opened.formats);
    return {std::move(stream), {}};
}

std::optional<uint32_t> AcmStream::DestinationBound(uint32_t sourceBytes) const {
    return Fits32(conversion_->DestinationBound(sourceBytes));
}

std::optional<uint32_t> AcmStream::SourceFor(uint32_t destinationBytes) const {
    return Fits32(conversion_->SourceFor(destinationBytes));
}

Transfer AcmStream::Convert(std::span<const uint8_t> src, std::span<uint8_t> dst, StreamStep step) {
    // The reset precedes the conversion, so one call with both start and end converts a complete
    // stream.
    if (step.start) {
        conversion_->Reset();
    }
    // With 256-byte blocks, 1000 source bytes become 768; the other 232 show up as not consumed,
    // and the caller has to offer them again. The minimum of 1 keeps a block size of 0 out of the
    // modulo. At the end a partial block is passed on.
    if (!step.end) {
        const uint32_t block = std::max<uint32_t>(1, conversion_->SourceBlockBytes());
        src = src.first(src.size() - src.size() % block);
    }
    Transfer t = conversion_->Convert(src, dst, step.end);
    // Callers advance their buffers by these counts, so neither may exceed the span it refers to.
    t.consumed = std::min(t.consumed, src.size());
    t.produced = std::min(t.produced, dst.size());
    return t;
}

MMRESULT AcmStream::Size(uint32_t cbInput, uint32_t& cbOutput, uint32_t fdwSize) const {
    std::optional<uint32_t> size;
    // The flag names what cbInput measures: source bytes ask for a destination bound, destination
    // bytes for a source length. cbOutput is written only on success.
    if (fdwSize == ACM_STREAMSIZEF_SOURCE) {
        size = DestinationBound(cbInput);
    } else if (fdwSize == ACM_STREAMSIZEF_DESTINATION) {
        size = SourceFor(cbInput);
    } else {
        return MMSYSERR_INVALFLAG;
    }
    if (!size) {
        return ACMERR_NOTPOSSIBLE;
    }
    cbOutput = *size;
    return MMSYSERR_NOERROR;
}

MMRESULT AcmStream::Convert(ACMSTREAMHEADER& h, uint32_t fdwConvert) {
    const uint32_t known =
        ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END;
    if ((fdwConvert & ~known) != 0) {
        return MMSYSERR_INVALFLAG;
    }
    // A null buffer is accepted with length 0, which lets a caller drain the end of a stream
    // without any source.
    if ((h.cbSrcLength > 0 && h.pbSrc == nullptr) || (h.cbDstLength > 0 && h.pbDst == nullptr)) {
        return MMSYSERR_INVALPARAM;
    }
    const Transfer t = Convert(std::span<const uint8_t>(h.pbSrc, h.cbSrcLength),
                               std::span<uint8_t>(h.pbDst, h.cbDstLength),
                               {.start = (fdwConvert & ACM_STREAMCONVERTF_START) != 0,
                                .end = (fdwConvert & ACM_STREAMCONVERTF_END) != 0});
    // The casts lose nothing, as the counts were limited to the lengths this header gave.
    h.cbSrcLengthUsed = static_cast<uint32_t>(t.consumed);
    h.cbDstLengthUsed = static_cast<uint32_t>(t.produced);
    // The flag is added to the status, so the header stays prepared and can be converted again.
    h.fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
    return MMSYSERR_NOERROR;
}

} // namespace sonabrix
