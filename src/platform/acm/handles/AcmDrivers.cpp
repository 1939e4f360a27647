// Driver enumeration, details, opening and closing, format tags and metrics.
#include <algorithm>

#include "platform/acm/Acm.h"
#include "platform/acm/DetailsRecords.h"
#include "platform/acm/handles/HandleTable.h"
#include "platform/acm/handles/OpenDrivers.h"

namespace sonabrix {
namespace {

HandleTable<const RegisteredDriver>& OpenTable() {
    static HandleTable<const RegisteredDriver> table;
    return table;
}

} // namespace

std::shared_ptr<const RegisteredDriver> FindOpenDriver(HACMDRIVER had) {
    return OpenTable().Find(had);
}

HACMDRIVER AddOpenDriver(RegisteredDriver driver) {
    return OpenTable().Insert(std::make_shared<const RegisteredDriver>(std::move(driver)));
}

bool RemoveOpenDriver(HACMDRIVER had) {
    return OpenTable().Erase(had);
}

bool DriversFor(HACMDRIVER had, std::vector<RegisteredDriver>& drivers) {
    if (had == 0) {
        drivers = InstalledDrivers();
        return true;
    }
    const auto open = FindOpenDriver(had);
    if (!open) {
        return false;
    }
    drivers = {*open};
    return true;
}

MMRESULT acmDriverEnum(const ACMDRIVERENUMCB& fnCallback, uintptr_t dwInstance, uint32_t fdwEnum) {
    if (!fnCallback) {
        return MMSYSERR_INVALPARAM;
    }
    if (fdwEnum != 0) {
        return MMSYSERR_INVALFLAG;
    }
    for (const auto& d : InstalledDrivers()) {
        if (const MMRESULT status = d.driver->EnumStatus(); status != MMSYSERR_NOERROR) {
            return status;
        }
        DriverTexts texts;
        d.driver->Details(texts);
        if (!fnCallback(d.id, dwInstance, texts.support)) {
            break;
        }
    }
    return MMSYSERR_NOERROR;
}

MMRESULT acmDriverDetailsA(HACMDRIVERID hadid, ACMDRIVERDETAILSA& padd, uint32_t fdwDetails) {
    if (fdwDetails != 0) {
        return MMSYSERR_INVALFLAG;
    }
    if (padd.cbStruct < sizeof(ACMDRIVERDETAILSA)) {
        return MMSYSERR_INVALPARAM;
    }
    const auto driver = FindDriver(hadid);
    if (!driver) {
        return MMSYSERR_INVALHANDLE;
    }
    return DriverDetailsOf(*driver, padd);
}

MMRESULT acmDriverOpen(HACMDRIVER& phad, HACMDRIVERID hadid, uint32_t fdwOpen) {
    if (fdwOpen != 0) {
        return MMSYSERR_INVALFLAG;
    }
    const auto driver = FindDriver(hadid);
    if (!driver) {
        return MMSYSERR_INVALHANDLE;
    }
    if (const MMRESULT status = driver->Open(); status != MMSYSERR_NOERROR) {
        return status;
    }
    phad = AddOpenDriver({hadid, driver});
    return MMSYSERR_NOERROR;
}

MMRESULT acmDriverClose(HACMDRIVER had, uint32_t fdwClose) {
    if (fdwClose != 0) {
        return MMSYSERR_INVALFLAG;
    }
    return RemoveOpenDriver(had) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

MMRESULT acmFormatTagEnumA(HACMDRIVER had, ACMFORMATTAGDETAILSA& paftd,
                           const ACMFORMATTAGENUMCBA& fnCallback, uintptr_t dwInstance,
                           uint32_t fdwEnum) {
    if (!fnCallback || paftd.cbStruct < sizeof(ACMFORMATTAGDETAILSA)) {
        return MMSYSERR_INVALPARAM;
    }
    if (fdwEnum != 0) {
        return MMSYSERR_INVALFLAG;
    }
    std::vector<RegisteredDriver> drivers;
    if (!DriversFor(had, drivers)) {
        return MMSYSERR_INVALHANDLE;
    }
    for (const auto& d : drivers) {
        DriverTexts texts;
        d.driver->Details(texts);
        std::vector<FormatTagInfo> tags;
        const MMRESULT status = d.driver->FormatTags(tags);
        for (std::size_t i = 0; i < tags.size(); ++i) {
            const uint32_t cbStruct = paftd.cbStruct;
            paftd = TagDetailsOf(tags[i], static_cast<uint32_t>(i), texts.support);
            paftd.cbStruct = cbStruct;
            if (!fnCallback(d.id, paftd, dwInstance, texts.support)) {
                return MMSYSERR_NOERROR;
            }
        }
        if (status != MMSYSERR_NOERROR) {
            return status;
        }
    }
    return MMSYSERR_NOERROR;
}

MMRESULT acmMetrics(HACMDRIVER hao, uint32_t uMetric, uint32_t& value) {
    if (uMetric != ACM_METRIC_MAX_SIZE_FORMAT) {
        return MMSYSERR_NOTSUPPORTED;
    }
    if (hao != 0) {
        const auto open = FindOpenDriver(hao);
        if (!open) {
            return MMSYSERR_INVALHANDLE;
        }
        value = open->driver->MaxFormatSize();
        return MMSYSERR_NOERROR;
    }
    uint32_t largest = 0;
    for (const auto& d : InstalledDrivers()) {
        largest = std::max(largest, d.driver->MaxFormatSize());
    }
    value = largest;
    return MMSYSERR_NOERROR;
}

} // namespace sonabrix
