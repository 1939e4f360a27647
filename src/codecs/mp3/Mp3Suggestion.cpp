#include "codecs/mp3/Mp3Suggestion.h"

#include "codecs/CodecRecords.h"
#include "codecs/mp3/Mp3Format.h"
#include "codecs/mp3/Mp3StandardFormats.h"

namespace sonabrix {
namespace {

constexpr uint32_t kStereoKbps = 128;
constexpr uint32_t kMonoKbps = 64;

// The wanted bit rate, or the highest one below it that the rate offers.
uint32_t BitRateUpTo(uint32_t rate, uint32_t wanted) {
    uint32_t best = 0;
    for (const uint32_t kbps : Mp3BitRates(rate)) {
        if (kbps <= wanted) {
            best = kbps;
        }
    }
    return best;
}

} // namespace

std::vector<FormatInfo> SuggestMp3(std::span<const uint8_t> source) {
    const auto shape = SuggestedShape(source, kMpegRates);
    if (!shape) {
        return {};
    }
    const uint32_t kbps = BitRateUpTo(shape->rate, shape->channels == 1 ? kMonoKbps : kStereoKbps);
    return {Mp3StandardFormat(shape->rate, shape->channels, kbps)};
}

} // namespace sonabrix
