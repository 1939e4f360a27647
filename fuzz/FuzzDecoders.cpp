// Every installed decoder through the codec service's public calls: a stream opened without a
// driver handle from an arbitrary source record to 16-bit PCM, sized, then fed in chunks of the
// input's choosing with BLOCKALIGN, START on the first call and END once the data runs out,
// until it is drained; then the same again after a restart, which must give the same bytes.
// The source of every call sits in a buffer of its exact size, so a read past it is caught.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "DecoderInput.h"
#include "Require.h"
#include "codecs/BuiltInDrivers.h"
#include "platform/acm/Acm.h"
#include "platform/acm/WaveFormat.h"

namespace {

using namespace sonabrix;
using sonabrix::fuzz::DecoderInput;
using sonabrix::fuzz::Require;

constexpr std::size_t kMaxDestination = std::size_t{1} << 22;
// Work per input is bounded: upsampling a short input to a high rate is legitimately large.
constexpr std::size_t kMaxOutput = std::size_t{16} << 20;
constexpr int kMaxCalls = 1 << 15;

std::vector<uint8_t> DestinationRecord(const DecoderInput& in) {
    const WAVEFORMATEX source = ReadWaveFormat(in.record);
    WAVEFORMATEX d;
    d.wFormatTag = WAVE_FORMAT_PCM;
    d.nChannels = in.ownRate ? in.destinationChannels : source.nChannels;
    d.nSamplesPerSec = in.ownRate ? in.destinationRate : source.nSamplesPerSec;
    d.wBitsPerSample = 16;
    d.nBlockAlign = static_cast<uint16_t>(d.nChannels * 2u);
    d.nAvgBytesPerSec = static_cast<uint32_t>(uint64_t{d.nSamplesPerSec} * d.nBlockAlign);
    return MakeWaveFormatRecord(d);
}

struct Step {
    std::size_t consumed = 0;
    std::size_t produced = 0;
};

Step Convert(HACMSTREAM has, std::span<const uint8_t> src, std::vector<uint8_t>& dst,
             uint32_t flags) {
    std::vector<uint8_t> source(src.begin(), src.end());
    ACMSTREAMHEADER h;
    h.pbSrc = source.data();
    h.cbSrcLength = static_cast<uint32_t>(source.size());
    h.pbDst = dst.data();
    h.cbDstLength = static_cast<uint32_t>(dst.size());
    Require(acmStreamPrepareHeader(has, h, 0) == MMSYSERR_NOERROR, "a valid header prepares");
    Require(acmStreamConvert(has, h, flags) == MMSYSERR_NOERROR, "a prepared header converts");
    Require(h.cbSrcLengthUsed <= h.cbSrcLength, "no more source used than offered");
    Require(h.cbDstLengthUsed <= h.cbDstLength, "no more destination used than offered");
    Require(acmStreamUnprepareHeader(has, h, 0) == MMSYSERR_NOERROR, "a header unprepares");
    return {h.cbSrcLengthUsed, h.cbDstLengthUsed};
}

struct Pass {
    std::vector<uint8_t> output;
    bool drained = false;
};

// The data in windows of chunkBytes; a window that gives nothing grows, so blocks larger than
// a chunk are reached; once the window holds the rest of the data, every call carries END.
Pass Decode(HACMSTREAM has, const DecoderInput& in, std::vector<uint8_t>& dst) {
    Pass pass;
    const std::span<const uint8_t> data(in.data);
    std::size_t pos = 0;
    std::size_t window = in.chunkBytes;
    bool ending = false;
    for (int call = 0; call < kMaxCalls && pass.output.size() <= kMaxOutput; ++call) {
        const std::size_t rest = data.size() - pos;
        ending = ending || window >= rest;
        const std::size_t n = ending ? rest : window;
        const uint32_t flags = ACM_STREAMCONVERTF_BLOCKALIGN |
                               (call == 0 ? ACM_STREAMCONVERTF_START : 0) |
                               (ending ? ACM_STREAMCONVERTF_END : 0);
        const Step step = Convert(has, data.subspan(pos, n), dst, flags);
        pos += step.consumed;
        pass.output.insert(pass.output.end(), dst.begin(),
                           dst.begin() + static_cast<long>(step.produced));
        const bool idle = step.consumed == 0 && step.produced == 0;
        if (ending && idle) {
            pass.drained = true;
            break;
        }
        window = idle ? window * 2 : in.chunkBytes;
    }
    return pass;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
    InstallBuiltInDrivers();
    const auto in = fuzz::ParseDecoderInput(std::span(bytes, size));
    if (!in) {
        return 0;
    }
    const auto destination = DestinationRecord(*in);
    HACMSTREAM has = 0;
    if (acmStreamOpen(&has, 0, in->record, destination, nullptr, 0, 0, 0) != MMSYSERR_NOERROR) {
        Require(has == 0, "a refused open gives no handle");
        return 0;
    }
    Require(acmStreamOpen(nullptr, 0, in->record, destination, nullptr, 0, 0,
                          ACM_STREAMOPENF_QUERY) == MMSYSERR_NOERROR,
            "a stream that opens passes the query");

    uint32_t bound = 0;
    const bool bounded = acmStreamSize(has, static_cast<uint32_t>(in->data.size()), bound,
                                       ACM_STREAMSIZEF_SOURCE) == MMSYSERR_NOERROR;
    uint32_t chunkBound = 0;
    std::size_t dstSize = in->destinationBytes;
    if (!in->ownDestinationSize) {
        dstSize = acmStreamSize(has, in->chunkBytes, chunkBound, ACM_STREAMSIZEF_SOURCE) ==
                          MMSYSERR_NOERROR
                      ? chunkBound
                      : 4096;
    }
    dstSize = std::min(dstSize, kMaxDestination);
    uint32_t sourceFor = 0;
    if (acmStreamSize(has, static_cast<uint32_t>(dstSize), sourceFor,
                      ACM_STREAMSIZEF_DESTINATION) == MMSYSERR_NOERROR) {
        Require(sourceFor > 0, "a sized source is not empty");
    }

    std::vector<uint8_t> dst(dstSize);
    const Pass first = Decode(has, *in, dst);
    if (first.drained && bounded) {
        Require(first.output.size() <= bound, "the stream's size bounds its output");
    }
    const Pass again = Decode(has, *in, dst);
    Require(first.output == again.output, "a restarted stream decodes the same bytes");
    Require(acmStreamClose(has, 0) == MMSYSERR_NOERROR, "an open stream closes");
    return 0;
}
