#include "codecs/BuiltInDrivers.h"

namespace sonabrix {

std::vector<std::shared_ptr<const AcmDriver>> MakeBuiltInDrivers() {
    return {};
}

} // namespace sonabrix
