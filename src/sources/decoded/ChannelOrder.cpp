#include "sources/decoded/ChannelOrder.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace sonabrix {
namespace {

// Vorbis's channel orders for 3 to 8 channels, read into the WAVE speaker order of the same layout.
constexpr std::array<std::array<int, 8>, 9> kOrders{{
    {},
    {0},
    {0, 1},
    {0, 2, 1},                // L C R
    {0, 1, 2, 3},             // FL FR RL RR
    {0, 2, 1, 3, 4},          // FL C FR RL RR
    {0, 2, 1, 5, 3, 4},       // FL C FR RL RR LFE
    {0, 2, 1, 6, 5, 3, 4},    // FL C FR SL SR RC LFE
    {0, 2, 1, 7, 5, 6, 3, 4}, // FL C FR SL SR RL RR LFE
}};

} // namespace

void VorbisToWaveOrder(int channels, std::span<int> order) {
    const auto n = static_cast<std::size_t>(channels);
    if (n < 3 || n >= kOrders.size()) {
        std::iota(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n), 0);
        return;
    }
    std::copy_n(kOrders[n].begin(), n, order.begin());
}

} // namespace sonabrix
