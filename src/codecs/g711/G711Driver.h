// The CCITT G.711 codec installed in the codec service: A-law and u-law, two tags of one driver,
// to and from 16-bit PCM of the same rate and channels.
#pragma once

#include <memory>

#include "codecs/StandardDriver.h"

namespace sonabrix {

class G711Driver final : public StandardDriver {
public:
    G711Driver();
};

std::shared_ptr<const AcmDriver> MakeG711Driver();

} // namespace sonabrix
