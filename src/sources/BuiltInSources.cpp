#include "sources/BuiltInSources.h"

#include "sources/DecWAV.h"
#include "sources/mp3/DecMP3.h"

namespace sonabrix {

std::vector<std::shared_ptr<cSoundSTRM>> BuiltInSources() {
    return {std::make_shared<DecWAV>(), std::make_shared<DecMP3>()};
}

} // namespace sonabrix
