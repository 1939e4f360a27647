/*
 * Rebuilds PCM from an IMA ADPCM block one channel at a time, writing each channel into its own
 * slots of the interleaved output. The header gives the first sample and the step index; every
 * later sample adds a table difference chosen by its code and the current index. Both values carry
 * on from code to code across a channel's groups.
 */
#include "codecs/ima/ImaAdpcmBlockDecoder.h"

#include <algorithm>

#include "codecs/ima/ImaAdpcmTables.h"
#include "platform/Bytes.h"

namespace sonabrix {
namespace {

void PutSample(std::span<uint8_t> pcm, std::size_t at, int32_t v) {
    const auto u = static_cast<uint16_t>(v);
    pcm[at] = static_cast<uint8_t>(u);
    pcm[at + 1] = static_cast<uint8_t>(u >> 8);
}

} // namespace

std::size_t ImaAdpcmBlockDecoder::Decode(std::span<const uint8_t> block,
                                         std::span<uint8_t> pcm) const {
    const uint32_t frames = format_.FramesIn(block.size());
    const std::size_t channels = format_.channels;
    const std::size_t frameBytes = channels * 2;
    if (frames == 0 || pcm.size() < frames * frameBytes) {
        return 0;
    }
    // The first frame comes from the header, the rest in eights: 17 frames are two groups.
    const std::size_t groups = (frames - 1) / 8;
    for (std::size_t c = 0; c < channels; ++c) {
        auto sample = static_cast<int32_t>(static_cast<int16_t>(ReadLE16(block, 4 * c)));
        int index = std::min<int>(block[4 * c + 2], ima::kMaxStepIndex);
        PutSample(pcm, c * 2, sample);
        std::size_t out = frameBytes + c * 2;
        for (std::size_t g = 0; g < groups; ++g) {
            // Groups alternate four bytes per channel behind the headers: in stereo, channel 1's
            // first group starts at byte 8 + 4 = 12.
            const auto codes = block.subspan((g + 1) * 4 * channels + 4 * c, 4);
            for (const uint8_t byte : codes) {
                // The low nibble is the earlier sample: 0xA3 gives code 3, then 10.
                for (const unsigned code : {byte & 0x0Fu, unsigned{byte} >> 4}) {
                    const ima::ImaCodeEffect& e =
                        ima::kCodeTable[static_cast<std::size_t>(index)][code];
                    sample = ima::ClampSample(sample + e.difference);
                    index = e.nextIndex;
                    PutSample(pcm, out, sample);
                    out += frameBytes;
                }
            }
        }
    }
    return frames * frameBytes;
}

} // namespace sonabrix
