// Every installed decoder through the codec service's public calls: a stream opened without a
// driver handle from an arbitrary source record to 16-bit PCM, sized, then driven in chunks of
// the input's choosing until it is drained (StreamDrive.h); the output of a drained stream stays
// inside the stream's size bound, and a second pass after the restart gives the same bytes.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "DecoderInput.h"
#include "Require.h"
#include "StreamDrive.h"
#include "codecs/BuiltInDrivers.h"
#include "platform/acm/Acm.h"
#include "platform/acm/WaveFormat.h"

namespace {

using namespace sonabrix;
using sonabrix::fuzz::DecoderInput;
using sonabrix::fuzz::DriveStream;
using sonabrix::fuzz::Pass;
using sonabrix::fuzz::Require;

constexpr std::size_t kMaxDestination = std::size_t{1} << 22;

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

    const Pass first = DriveStream(fuzz::HandleCall(has), in->data, in->chunkBytes, dstSize);
    if (first.drained && bounded) {
        Require(first.output.size() <= bound, "the stream's size bounds its output");
    }
    const Pass again = DriveStream(fuzz::HandleCall(has), in->data, in->chunkBytes, dstSize);
    Require(first.output == again.output, "a restarted stream decodes the same bytes");
    Require(acmStreamClose(has, 0) == MMSYSERR_NOERROR, "an open stream closes");
    return 0;
}
