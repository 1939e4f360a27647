#include "platform/acm/FormatEnumeration.h"

#include "platform/acm/StreamOpening.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

// Each field flag keeps the formats whose field equals the query's; an extensible record's tag
// is the one its subformat names.
bool FieldsMatch(std::span<const uint8_t> record, const WAVEFORMATEX& q, uint32_t flags) {
    const WAVEFORMATEX f = ReadWaveFormat(record);
    return (!(flags & ACM_FORMATENUMF_WFORMATTAG) || EffectiveFormatTag(record) == q.wFormatTag) &&
           (!(flags & ACM_FORMATENUMF_NCHANNELS) || f.nChannels == q.nChannels) &&
           (!(flags & ACM_FORMATENUMF_NSAMPLESPERSEC) || f.nSamplesPerSec == q.nSamplesPerSec) &&
           (!(flags & ACM_FORMATENUMF_WBITSPERSAMPLE) || f.wBitsPerSample == q.wBitsPerSample);
}

} // namespace

EnumerationResult ForEachFormat(const AcmDriver& driver, std::span<const uint8_t> query,
                                uint32_t flags, const FormatVisitor& visit) {
    EnumerationResult result;
    // There are no audio devices: formats for hardware, input or output do not exist.
    if (flags & (ACM_FORMATENUMF_HARDWARE | ACM_FORMATENUMF_INPUT | ACM_FORMATENUMF_OUTPUT)) {
        return result;
    }
    const WAVEFORMATEX q = ReadWaveFormat(query);
    std::vector<FormatTagInfo> tags;
    result.status = driver.FormatTags(tags);
    std::vector<FormatInfo> suggestions;
    // CONVERT keeps what a stream opened without a driver handle reaches.
    const auto converters =
        (flags & ACM_FORMATENUMF_CONVERT) ? InstalledDrivers() : std::vector<RegisteredDriver>{};
    if (flags & ACM_FORMATENUMF_SUGGEST) {
        suggestions = driver.Suggest(query);
    }
    for (const auto& tag : tags) {
        if ((flags & ACM_FORMATENUMF_WFORMATTAG) && tag.tag != q.wFormatTag) {
            continue;
        }
        std::vector<FormatInfo> candidates;
        MMRESULT status = MMSYSERR_NOERROR;
        if (flags & ACM_FORMATENUMF_SUGGEST) {
            for (const auto& s : suggestions) {
                if (EffectiveFormatTag(s.record) == tag.tag) {
                    candidates.push_back(s);
                }
            }
        } else {
            status = driver.Formats(tag.tag, candidates);
        }
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const FormatInfo& f = candidates[i];
            if (!FieldsMatch(f.record, q, flags) ||
                ((flags & ACM_FORMATENUMF_CONVERT) &&
                 !ConversionExists(converters, query, f.record, Staging::ThroughPcm))) {
                continue;
            }
            if (!visit(tag, static_cast<uint32_t>(i), f)) {
                result.stopped = true;
                return result;
            }
        }
        // A tag whose formats fail to enumerate does not hide the tags after it.
        if (status != MMSYSERR_NOERROR && result.status == MMSYSERR_NOERROR) {
            result.status = status;
        }
    }
    return result;
}

} // namespace sonabrix
