// Opening, sizing and closing conversion streams, and converting through them.
#include "platform/acm/Acm.h"
#include "platform/acm/AcmStream.h"
#include "platform/acm/StreamOpening.h"
#include "platform/acm/handles/HandleTable.h"
#include "platform/acm/handles/OpenDrivers.h"

namespace sonabrix {
namespace {

// One table serves every caller in the process, built on first use. Its numbering starts at 1,
// which leaves 0 free to mean no stream.
HandleTable<AcmStream>& Streams() {
    static HandleTable<AcmStream> table;
    return table;
}

// The marker a prepared header carries: the stream it was prepared for.
constexpr std::size_t kPreparedFor = 0;

// The flag alone would let a header prepared for one stream pass on another, so the stored handle
// has to match too.
bool PreparedFor(const ACMSTREAMHEADER& h, HACMSTREAM has) {
    return (h.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) != 0 &&
           h.dwReservedDriver[kPreparedFor] == has;
}

} // namespace

MMRESULT acmStreamOpen(HACMSTREAM* phas, HACMDRIVER had, std::span<const uint8_t> pwfxSrc,
                       std::span<const uint8_t> pwfxDst, const void* pwfltr, uintptr_t dwCallback,
                       uintptr_t /*dwInstance*/, uint32_t fdwOpen) {
    const bool query = (fdwOpen & ACM_STREAMOPENF_QUERY) != 0;
    // Returning here or at the next check leaves *phas as the caller had it; later failures leave
    // it 0.
    if ((fdwOpen & ~ACM_STREAMOPENF_QUERY) != 0) {
        return MMSYSERR_INVALFLAG;
    }
    // A null phas is accepted only for a query, which has no handle to store.
    if ((phas == nullptr && !query) || pwfltr != nullptr || dwCallback != 0 ||
        !ValidRecord(pwfxSrc) || !ValidRecord(pwfxDst)) {
        return MMSYSERR_INVALPARAM;
    }
    if (phas != nullptr) {
        *phas = 0;
    }
    std::vector<RegisteredDriver> candidates;
    if (!DriversFor(had, candidates)) {
        return MMSYSERR_INVALHANDLE;
    }
    // A driver handle asks for that driver alone; without one, stages through PCM may do it.
    const Staging staging = had == 0 ? Staging::ThroughPcm : Staging::WholeOnly;
    // A query ends here with no stream made, so the code below can rely on phas not being null.
    if (query) {
        return ConversionExists(candidates, pwfxSrc, pwfxDst, staging) ? MMSYSERR_NOERROR
                                                                       : ACMERR_NOTPOSSIBLE;
    }
    // The operations' callers have no run settings: a stream of the defaults.
    auto opened = OpenConversion(candidates, pwfxSrc, pwfxDst, staging, StreamSettings{});
    if (!opened.conversion) {
        return ACMERR_NOTPOSSIBLE;
    }
    *phas = Streams().Insert(std::make_shared<AcmStream>(std::move(opened.conversion)));
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamSize(HACMSTREAM has, uint32_t cbInput, uint32_t& pdwOutputBytes,
                       uint32_t fdwSize) {
    // The shared pointer keeps the stream alive through this call even if another thread closes
    // the handle meanwhile.
    const auto stream = Streams().Find(has);
    if (!stream) {
        return MMSYSERR_INVALHANDLE;
    }
    return stream->Size(cbInput, pdwOutputBytes, fdwSize);
}

MMRESULT acmStreamPrepareHeader(HACMSTREAM has, ACMSTREAMHEADER& pash, uint32_t fdwPrepare) {
    if (!Streams().Find(has)) {
        return MMSYSERR_INVALHANDLE;
    }
    if (fdwPrepare != 0) {
        return MMSYSERR_INVALFLAG;
    }
    // A buffer pointer may be null only while its length is 0.
    if (pash.cbStruct < sizeof(ACMSTREAMHEADER) || (pash.cbSrcLength > 0 && !pash.pbSrc) ||
        (pash.cbDstLength > 0 && !pash.pbDst)) {
        return MMSYSERR_INVALPARAM;
    }
    // Preparing again for another stream moves the mark: a header prepared for 3 and then for 4
    // gets ACMERR_UNPREPARED from stream 3.
    pash.fdwStatus |= ACMSTREAMHEADER_STATUSF_PREPARED;
    pash.dwReservedDriver[kPreparedFor] = has;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamUnprepareHeader(HACMSTREAM has, ACMSTREAMHEADER& pash, uint32_t fdwUnprepare) {
    // The stream must still be open, so headers are unprepared before acmStreamClose.
    if (!Streams().Find(has)) {
        return MMSYSERR_INVALHANDLE;
    }
    if (fdwUnprepare != 0) {
        return MMSYSERR_INVALFLAG;
    }
    if (!PreparedFor(pash, has)) {
        return ACMERR_UNPREPARED;
    }
    pash.fdwStatus &= ~ACMSTREAMHEADER_STATUSF_PREPARED;
    pash.dwReservedDriver[kPreparedFor] = 0;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamConvert(HACMSTREAM has, ACMSTREAMHEADER& pash, uint32_t fdwConvert) {
    const auto stream = Streams().Find(has);
    if (!stream) {
        return MMSYSERR_INVALHANDLE;
    }
    // The size is checked first because PreparedFor reads fields that a shorter structure would
    // not contain.
    if (pash.cbStruct < sizeof(ACMSTREAMHEADER)) {
        return MMSYSERR_INVALPARAM;
    }
    if (!PreparedFor(pash, has)) {
        return ACMERR_UNPREPARED;
    }
    return stream->Convert(pash, fdwConvert);
}

MMRESULT acmStreamClose(HACMSTREAM has, uint32_t fdwClose) {
    if (fdwClose != 0) {
        return MMSYSERR_INVALFLAG;
    }
    // This drops only the table's reference: a conversion already running holds its own and
    // finishes. Closing the same handle twice gives MMSYSERR_INVALHANDLE.
    return Streams().Erase(has) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

} // namespace sonabrix
