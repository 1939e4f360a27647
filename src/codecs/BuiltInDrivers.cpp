/*
 * Builds one instance of each codec driver and gives the registry the building function instead of
 * finished instances.
 */
#include "codecs/BuiltInDrivers.h"

#include "codecs/float/FloatDriver.h"
#include "codecs/g711/G711Driver.h"
#include "codecs/gsm/GsmDriver.h"
#include "codecs/ima/ImaAdpcmDriver.h"
#include "codecs/mp3/Mp3Driver.h"
#include "codecs/msadpcm/MsAdpcmDriver.h"
#include "codecs/pcm/PcmDriver.h"
#include "platform/acm/DriverRegistry.h"

namespace sonabrix {

std::vector<std::shared_ptr<const AcmDriver>> MakeBuiltInDrivers() {
    // FindSourceTag takes the first matching tag in catalogue order, so moving an entry can change
    // which driver's name a source gets.
    return {std::make_shared<const PcmDriver>(),
            MakeFloatDriver(),
            MakeImaAdpcmDriver(),
            MakeMsAdpcmDriver(),
            MakeG711Driver(),
            MakeGsmDriver(),
            MakeMp3Driver()};
}

void InstallBuiltInDrivers() {
    InstallDriverMaker(MakeBuiltInDrivers);
}

} // namespace sonabrix
