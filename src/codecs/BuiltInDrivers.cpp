#include "codecs/BuiltInDrivers.h"

#include "codecs/pcm/PcmDriver.h"

namespace sonabrix {

std::vector<std::shared_ptr<const AcmDriver>> MakeBuiltInDrivers() {
    return {std::make_shared<const PcmDriver>()};
}

} // namespace sonabrix
