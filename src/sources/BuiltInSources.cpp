/*
 * Builds new objects on each call, so no two lists share a source; moving an entry changes which
 * one wins a file that several claim.
 */
#include "sources/BuiltInSources.h"

#include "sources/DecWAV.h"
#include "sources/flac/FlacSource.h"
#include "sources/mp3/DecMP3.h"
#include "sources/opus/OpusSource.h"
#include "sources/vorbis/VorbisSource.h"

namespace sonabrix {

std::vector<std::shared_ptr<cSoundSTRM>> BuiltInSources() {
    return {std::make_shared<DecWAV>(), std::make_shared<DecMP3>(), std::make_shared<FlacSource>(),
            std::make_shared<VorbisSource>(), std::make_shared<OpusSource>()};
}

} // namespace sonabrix
