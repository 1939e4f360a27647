// Format enumeration and the format-choice dialog.
#include <algorithm>
#include <mutex>

#include "platform/acm/Acm.h"
#include "platform/acm/FormatEnumeration.h"
#include "platform/acm/WaveFormat.h"
#include "platform/acm/handles/OpenDrivers.h"

namespace sonabrix {
namespace {

// The record at `pwfx`: the fixed part and as many extra bytes as it announces and the buffer
// holds. Copied, because the enumeration overwrites the buffer with each format.
std::vector<uint8_t> QueryRecord(const uint8_t* pwfx, uint32_t cbwfx) {
    const std::span<const uint8_t> buffer(pwfx, cbwfx);
    const std::size_t length =
        std::min<std::size_t>(cbwfx, kWaveFormatSize + ReadWaveFormat(buffer).cbSize);
    return {buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length)};
}

struct ChooserSlot {
    std::mutex mutex;
    FormatChooser chooser;
};

ChooserSlot& TheChooser() {
    static ChooserSlot slot;
    return slot;
}

} // namespace

MMRESULT acmFormatEnumA(HACMDRIVER had, ACMFORMATDETAILSA& pafd, const ACMFORMATENUMCBA& fnCallback,
                        uintptr_t dwInstance, uint32_t fdwEnum) {
    if (!fnCallback || pafd.cbStruct < sizeof(ACMFORMATDETAILSA) || pafd.pwfx == nullptr ||
        pafd.cbwfx < kWaveFormatSize) {
        return MMSYSERR_INVALPARAM;
    }
    if ((fdwEnum & ~kFormatEnumFlags) != 0) {
        return MMSYSERR_INVALFLAG;
    }
    std::vector<RegisteredDriver> drivers;
    if (!DriversFor(had, drivers)) {
        return MMSYSERR_INVALHANDLE;
    }
    const uint32_t capacity = pafd.cbwfx;
    const std::vector<uint8_t> query = QueryRecord(pafd.pwfx, capacity);
    for (const auto& d : drivers) {
        DriverTexts texts;
        d.driver->Details(texts);
        const auto visit = [&](const FormatTagInfo& tag, uint32_t index, const FormatInfo& f) {
            if (f.record.size() > capacity) {
                return true; // does not fit the caller's buffer: not reported
            }
            std::copy(f.record.begin(), f.record.end(), pafd.pwfx);
            pafd.cbwfx = static_cast<uint32_t>(f.record.size());
            pafd.dwFormatIndex = index;
            pafd.dwFormatTag = tag.tag;
            pafd.fdwSupport = texts.support;
            SetText(pafd.szFormat, f.name);
            const bool goOn = fnCallback(d.id, pafd, dwInstance, texts.support);
            pafd.cbwfx = capacity;
            return goOn;
        };
        const auto result = ForEachFormat(*d.driver, query, fdwEnum, visit);
        if (result.stopped) {
            break;
        }
        if (result.status != MMSYSERR_NOERROR) {
            return result.status;
        }
    }
    return MMSYSERR_NOERROR;
}

FormatChooser SetFormatChooser(FormatChooser chooser) {
    ChooserSlot& slot = TheChooser();
    std::lock_guard lock(slot.mutex);
    std::swap(slot.chooser, chooser);
    return chooser;
}

MMRESULT acmFormatChooseA(ACMFORMATCHOOSEA& pafmtc) {
    if (pafmtc.cbStruct < sizeof(ACMFORMATCHOOSEA) || pafmtc.pwfx == nullptr ||
        pafmtc.cbwfx < kWaveFormatSize) {
        return MMSYSERR_INVALPARAM;
    }
    if ((pafmtc.fdwEnum & ~kFormatEnumFlags) != 0) {
        return MMSYSERR_INVALFLAG;
    }
    const uint32_t needsRecord = ACM_FORMATENUMF_WFORMATTAG | ACM_FORMATENUMF_NCHANNELS |
                                 ACM_FORMATENUMF_NSAMPLESPERSEC | ACM_FORMATENUMF_WBITSPERSAMPLE |
                                 ACM_FORMATENUMF_CONVERT | ACM_FORMATENUMF_SUGGEST;
    if ((pafmtc.fdwEnum & needsRecord) != 0 && pafmtc.pwfxEnum.size() < kWaveFormatSize) {
        return MMSYSERR_INVALPARAM;
    }
    FormatChooser chooser;
    {
        ChooserSlot& slot = TheChooser();
        std::lock_guard lock(slot.mutex);
        chooser = slot.chooser;
    }
    if (!chooser) {
        return ACMERR_CANCELED;
    }
    std::vector<FormatChoice> choices;
    std::vector<uint8_t> query(pafmtc.pwfxEnum.begin(), pafmtc.pwfxEnum.end());
    query.resize(std::max(query.size(), kWaveFormatSize));
    for (const auto& d : InstalledDrivers()) {
        ForEachFormat(*d.driver, query, pafmtc.fdwEnum,
                      [&](const FormatTagInfo& tag, uint32_t, const FormatInfo& f) {
                          choices.push_back({tag.name, f.name, f.record});
                          return true;
                      });
    }
    const auto chosen = chooser(pafmtc.pszTitle, choices);
    if (!chosen || *chosen >= choices.size()) {
        return ACMERR_CANCELED;
    }
    const FormatChoice& c = choices[*chosen];
    if (c.record.size() > pafmtc.cbwfx) {
        return ACMERR_NOTPOSSIBLE;
    }
    std::copy(c.record.begin(), c.record.end(), pafmtc.pwfx);
    SetText(pafmtc.szFormatTag, c.tagName);
    SetText(pafmtc.szFormat, c.formatName);
    return MMSYSERR_NOERROR;
}

} // namespace sonabrix
