// Opening, sizing and closing conversion streams, and converting through them.
#include "platform/acm/Acm.h"
#include "platform/acm/AcmStream.h"
#include "platform/acm/ChainedConversion.h"
#include "platform/acm/HandleTable.h"
#include "platform/acm/OpenDrivers.h"
#include "platform/acm/StreamPlan.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

// One table serves the whole process and is built on first use; every operation below resolves its
// handles here.
HandleTable<AcmStream>& Streams() {
    static HandleTable<AcmStream> table;
    return table;
}

// A record holds its 18 fixed bytes and the extra bytes it announces (PCM records may omit
// cbSize's meaning, but their 18 bytes are always there).
bool ValidRecord(std::span<const uint8_t> record) {
    // The size check comes first because the fixed fields are read next.
    if (record.size() < kWaveFormatSize) {
        return false;
    }
    const WAVEFORMATEX w = ReadWaveFormat(record);
    // A non-PCM record announcing 32 extra bytes needs at least 50 in all; a PCM record passes
    // with 18 whatever its cbSize says.
    return w.wFormatTag == WAVE_FORMAT_PCM || record.size() >= kWaveFormatSize + w.cbSize;
}

// The conversion of a stream through PCM, each stage opened by the first driver that does it;
// nullptr when there is no such way or a stage does not open.
std::unique_ptr<AcmConversion> OpenThroughPcm(const std::vector<RegisteredDriver>& drivers,
                                              const std::vector<StreamStage>& plan) {
    std::vector<std::unique_ptr<AcmConversion>> stages;
    for (const StreamStage& stage : plan) {
        std::unique_ptr<AcmConversion> conversion;
        // A driver that claims the conversion but then opens nothing does not end the search; the
        // next one is tried.
        for (const auto& d : drivers) {
            if (d.driver->CanConvert(stage.source, stage.destination)) {
                conversion = d.driver->OpenConversion(stage.source, stage.destination);
                if (conversion) {
                    break;
                }
            }
        }
        // One stage without a conversion makes the whole chain useless, and the stages already
        // opened are released with the vector.
        if (!conversion) {
            return nullptr;
        }
        stages.push_back(std::move(conversion));
    }
    // The plan must not be empty here, since the chain sizes its links as the number of stages
    // less one; acmStreamOpen returns before this call when there is no plan.
    return std::make_unique<ChainedConversion>(std::move(stages));
}

// The marker a prepared header carries: the stream it was prepared for.
constexpr std::size_t kPreparedFor = 0;

// The flag alone is not enough: a header prepared for one stream is refused by another.
bool PreparedFor(const ACMSTREAMHEADER& h, HACMSTREAM has) {
    return (h.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) != 0 &&
           h.dwReservedDriver[kPreparedFor] == has;
}

} // namespace

// Tries each candidate for the whole conversion first, and goes through PCM only when no driver
// handle was given. A query follows the same path but answers from CanConvert and the plan alone,
// without opening a conversion.
MMRESULT acmStreamOpen(HACMSTREAM* phas, HACMDRIVER had, std::span<const uint8_t> pwfxSrc,
                       std::span<const uint8_t> pwfxDst, const void* pwfltr, uintptr_t dwCallback,
                       uintptr_t /*dwInstance*/, uint32_t fdwOpen) {
    const bool query = (fdwOpen & ACM_STREAMOPENF_QUERY) != 0;
    if ((fdwOpen & ~ACM_STREAMOPENF_QUERY) != 0) {
        return MMSYSERR_INVALFLAG;
    }
    // Only a query may omit the place for the handle. Filters and callbacks are refused outright.
    if ((phas == nullptr && !query) || pwfltr != nullptr || dwCallback != 0 ||
        !ValidRecord(pwfxSrc) || !ValidRecord(pwfxDst)) {
        return MMSYSERR_INVALPARAM;
    }
    // From here on a failure leaves a handle of 0, while the argument errors above leave the
    // caller's value untouched.
    if (phas != nullptr) {
        *phas = 0;
    }
    std::vector<RegisteredDriver> candidates;
    if (!DriversFor(had, candidates)) {
        return MMSYSERR_INVALHANDLE;
    }
    for (const auto& d : candidates) {
        if (!d.driver->CanConvert(pwfxSrc, pwfxDst)) {
            continue;
        }
        if (query) {
            return MMSYSERR_NOERROR;
        }
        // No settings are passed, so streams opened by handle run with the defaults: rounding
        // instead of dither, and the default encoder quality.
        auto conversion = d.driver->OpenConversion(pwfxSrc, pwfxDst);
        if (!conversion) {
            continue;
        }
        *phas = Streams().Insert(std::make_shared<AcmStream>(std::move(conversion)));
        return MMSYSERR_NOERROR;
    }
    // Without a driver handle, no driver doing the whole conversion: stages through PCM.
    if (had != 0) {
        return ACMERR_NOTPOSSIBLE;
    }
    // The plan and the opening below must use the same candidates, so that a stage planned for a
    // driver finds that driver again.
    const auto plan = PlanThroughPcm(candidates, pwfxSrc, pwfxDst);
    if (plan.empty()) {
        return ACMERR_NOTPOSSIBLE;
    }
    if (query) {
        return MMSYSERR_NOERROR;
    }
    auto chained = OpenThroughPcm(candidates, plan);
    if (!chained) {
        return ACMERR_NOTPOSSIBLE;
    }
    *phas = Streams().Insert(std::make_shared<AcmStream>(std::move(chained)));
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamSize(HACMSTREAM has, uint32_t cbInput, uint32_t& pdwOutputBytes,
                       uint32_t fdwSize) {
    const auto stream = Streams().Find(has);
    if (!stream) {
        return MMSYSERR_INVALHANDLE;
    }
    return stream->Size(cbInput, pdwOutputBytes, fdwSize);
}

MMRESULT acmStreamPrepareHeader(HACMSTREAM has, ACMSTREAMHEADER& pash, uint32_t fdwPrepare) {
    // The stream is looked up before the flags and the header are examined, so an unknown handle
    // is what gets reported when several arguments are wrong.
    if (!Streams().Find(has)) {
        return MMSYSERR_INVALHANDLE;
    }
    if (fdwPrepare != 0) {
        return MMSYSERR_INVALFLAG;
    }
    if (pash.cbStruct < sizeof(ACMSTREAMHEADER) || (pash.cbSrcLength > 0 && !pash.pbSrc) ||
        (pash.cbDstLength > 0 && !pash.pbDst)) {
        return MMSYSERR_INVALPARAM;
    }
    pash.fdwStatus |= ACMSTREAMHEADER_STATUSF_PREPARED;
    // Preparing the header again for another stream overwrites the marker, after which the first
    // stream answers that it is unprepared.
    pash.dwReservedDriver[kPreparedFor] = has;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamUnprepareHeader(HACMSTREAM has, ACMSTREAMHEADER& pash, uint32_t fdwUnprepare) {
    // The stream must still be open, so headers have to be unprepared before acmStreamClose.
    if (!Streams().Find(has)) {
        return MMSYSERR_INVALHANDLE;
    }
    if (fdwUnprepare != 0) {
        return MMSYSERR_INVALFLAG;
    }
    if (!PreparedFor(pash, has)) {
        return ACMERR_UNPREPARED;
    }
    // Only the prepared flag is cleared; a done flag from an earlier conversion stays.
    pash.fdwStatus &= ~ACMSTREAMHEADER_STATUSF_PREPARED;
    pash.dwReservedDriver[kPreparedFor] = 0;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamConvert(HACMSTREAM has, ACMSTREAMHEADER& pash, uint32_t fdwConvert) {
    const auto stream = Streams().Find(has);
    if (!stream) {
        return MMSYSERR_INVALHANDLE;
    }
    // The size is checked before the marker, because a shorter structure might not reach the
    // reserved fields that PreparedFor reads.
    if (pash.cbStruct < sizeof(ACMSTREAMHEADER)) {
        return MMSYSERR_INVALPARAM;
    }
    if (!PreparedFor(pash, has)) {
        return ACMERR_UNPREPARED;
    }
    // The stream checks the buffers once more, as the caller can change pointers and lengths after
    // preparing the header.
    return stream->Convert(pash, fdwConvert);
}

MMRESULT acmStreamClose(HACMSTREAM has, uint32_t fdwClose) {
    if (fdwClose != 0) {
        return MMSYSERR_INVALFLAG;
    }
    // A handle not in the table, such as one closed before, gives the invalid handle result.
    return Streams().Erase(has) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

} // namespace sonabrix
