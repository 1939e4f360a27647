/*
 * Feeds data to a conversion call window by window, gathers the output and stops the process when
 * a call fails or reports impossible lengths. DriveStream decides windows and flags, Convert makes
 * and checks one call, and HandleCall adapts an open handle to that call.
 */
#include "StreamDrive.h"

#include "Require.h"

namespace sonabrix::fuzz {
namespace {

constexpr int kMaxCalls = 1 << 15;

struct Step {
    std::size_t consumed = 0;
    std::size_t produced = 0;
};

Step Convert(const StreamCall& call, std::span<const uint8_t> src, std::vector<uint8_t>& dst,
             uint32_t flags) {
    std::vector<uint8_t> source(src.begin(), src.end());
    ACMSTREAMHEADER h;
    h.pbSrc = source.data();
    h.cbSrcLength = static_cast<uint32_t>(source.size());
    h.pbDst = dst.data();
    h.cbDstLength = static_cast<uint32_t>(dst.size());
    Require(call(h, flags) == MMSYSERR_NOERROR, "a valid header converts");
    Require(h.cbSrcLengthUsed <= h.cbSrcLength, "no more source used than offered");
    Require(h.cbDstLengthUsed <= h.cbDstLength, "no more destination used than offered");
    return {h.cbSrcLengthUsed, h.cbDstLengthUsed};
}

} // namespace

StreamCall HandleCall(HACMSTREAM has) {
    return [has](ACMSTREAMHEADER& h, uint32_t flags) {
        Require(acmStreamPrepareHeader(has, h, 0) == MMSYSERR_NOERROR, "a valid header prepares");
        // Kept until the header is unprepared, so a failed conversion releases it too; Convert
        // judges the result.
        const MMRESULT result = acmStreamConvert(has, h, flags);
        Require(acmStreamUnprepareHeader(has, h, 0) == MMSYSERR_NOERROR, "a header unprepares");
        return result;
    };
}

Pass DriveStream(const StreamCall& call, std::span<const uint8_t> data, std::size_t windowBytes,
                 std::size_t destinationBytes) {
    Pass pass;
    std::vector<uint8_t> dst(destinationBytes);
    std::size_t pos = 0;
    std::size_t window = windowBytes;
    bool ending = false;
    // The size is tested before a call, so the output can pass the limit by up to one destination
    // buffer.
    for (int turn = 0; turn < kMaxCalls && pass.output.size() <= kMaxPassOutput; ++turn) {
        const std::size_t rest = data.size() - pos;
        // END stays set once sent, even when the window shrinks again: with 15 bytes left and a
        // window grown from 10 to 20, a call using 2 leaves 13, still offered whole.
        ending = ending || window >= rest;
        const std::size_t n = ending ? rest : window;
        const uint32_t flags = ACM_STREAMCONVERTF_BLOCKALIGN |
                               (turn == 0 ? ACM_STREAMCONVERTF_START : 0) |
                               (ending ? ACM_STREAMCONVERTF_END : 0);
        const Step step = Convert(call, data.subspan(pos, n), dst, flags);
        // Convert has checked consumed <= n, so `pos` cannot pass the data's end and `rest` cannot
        // wrap.
        pos += step.consumed;
        pass.output.insert(pass.output.end(), dst.begin(),
                           dst.begin() + static_cast<long>(step.produced));
        const bool idle = step.consumed == 0 && step.produced == 0;
        if (ending && idle) {
            pass.drained = true;
            break;
        }
        // Doubles while nothing moves (16, 32, 64), then falls back after progress; windowBytes
        // must be above 0 to grow.
        window = idle ? window * 2 : windowBytes;
    }
    return pass;
}

} // namespace sonabrix::fuzz
