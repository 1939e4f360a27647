#include "catalogue/QueryFormat.h"

#include "fileio/PcmFormat.h"

namespace sonabrix {

WAVEFORMATEX QueryFormat(const FormatQueryRecord& query) {
    // The arithmetic is that of a PCM record; only the tag comes from the query.
    const auto bits = static_cast<int16_t>(static_cast<uint16_t>(query.QueryBits));
    WAVEFORMATEX format =
        ReadWaveFormat(MakePCMFormat(query.QuerySampleRate, query.QueryChannels, bits));
    format.wFormatTag = static_cast<uint16_t>(query.QueryFormatTag);
    return format;
}

} // namespace sonabrix
