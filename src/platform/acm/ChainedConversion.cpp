#include "platform/acm/ChainedConversion.h"

#include <algorithm>

#include "platform/Numeric.h"

namespace sonabrix {

namespace {

// Room between two stages at the least.
constexpr std::size_t kLinkBytes = 256 * 1024;

} // namespace

ChainedConversion::ChainedConversion(std::vector<std::unique_ptr<AcmConversion>> stages)
    : stages_(std::move(stages)), links_(stages_.size() - 1), drained_(stages_.size(), false) {
    for (std::size_t i = 0; i < links_.size(); ++i) {
        const uint64_t blockOut = stages_[i]->DestinationBound(stages_[i]->SourceBlockBytes());
        const uint64_t nextBlock = stages_[i + 1]->SourceBlockBytes();
        // Whatever room the link keeps for the stage before, it then holds what the next one
        // waits for: no two stages can wait on each other.
        const uint64_t nextWaits = stages_[i + 1]->SourceAtOnce();
        const auto size = static_cast<std::size_t>(
            std::max<uint64_t>({kLinkBytes, 4 * blockOut, 4 * nextBlock, 2 * nextWaits}));
        links_[i].bytes = ByteQueue(size);
        links_[i].leastRoom = static_cast<std::size_t>(std::min<uint64_t>(blockOut, size / 2));
    }
}

uint64_t ChainedConversion::DestinationBound(uint64_t srcBytes) const {
    // What a link holds from earlier calls can come out too.
    uint64_t bytes = stages_.front()->DestinationBound(srcBytes);
    for (std::size_t i = 1; i < stages_.size(); ++i) {
        bytes = stages_[i]->DestinationBound(SaturatingAdd(bytes, links_[i - 1].bytes.Capacity()));
    }
    return bytes;
}

uint64_t ChainedConversion::SourceFor(uint64_t dstBytes) const {
    uint64_t bytes = dstBytes;
    for (std::size_t i = stages_.size(); i-- > 0;) {
        bytes = stages_[i]->SourceFor(bytes);
    }
    return bytes;
}

void ChainedConversion::Reset() {
    for (const auto& stage : stages_) {
        stage->Reset();
    }
    for (Link& link : links_) {
        link.bytes.Clear();
    }
    std::fill(drained_.begin(), drained_.end(), false);
}

bool ChainedConversion::Step(std::size_t i, std::span<const uint8_t> src, std::span<uint8_t> dst,
                             bool end, Transfer& t) {
    if (drained_[i]) {
        return false;
    }
    const bool first = i == 0;
    const bool last = i + 1 == stages_.size();
    // A stage gets the end once the stage before it has handed out all it will.
    const bool stageEnd = end && (first || drained_[i - 1]);
    std::span<const uint8_t> in;
    if (first) {
        in = src.subspan(t.consumed);
    } else {
        in = links_[i - 1].bytes.Front();
        if (!stageEnd) {
            const uint32_t block = std::max<uint32_t>(1, stages_[i]->SourceBlockBytes());
            in = in.first(in.size() - in.size() % block);
        }
    }
    std::span<uint8_t> out;
    if (last) {
        out = dst.subspan(t.produced);
    } else {
        Link& after = links_[i];
        // What the next stage left moves to the front when that makes the room.
        out = after.bytes.Space(after.leastRoom);
        if (out.size() < after.leastRoom) {
            return false; // the next stage takes some first
        }
    }
    const Transfer r = stages_[i]->Convert(in, out, stageEnd);
    const std::size_t consumed = std::min(r.consumed, in.size());
    const std::size_t produced = std::min(r.produced, out.size());
    if (first) {
        t.consumed += consumed;
    } else {
        links_[i - 1].bytes.Consume(consumed);
    }
    if (last) {
        t.produced += produced;
    } else {
        links_[i].bytes.Commit(produced);
    }
    if (consumed != 0 || produced != 0) {
        return true;
    }
    // The last stage's silence at the end is the caller's sign that the stream is drained.
    if (stageEnd && !last) {
        drained_[i] = true;
        return true;
    }
    return false;
}

Transfer ChainedConversion::Convert(std::span<const uint8_t> src, std::span<uint8_t> dst,
                                    bool end) {
    Transfer t;
    for (bool moved = true; moved;) {
        moved = false;
        for (std::size_t i = 0; i < stages_.size(); ++i) {
            moved = Step(i, src, dst, end, t) || moved;
        }
        if (t.produced == dst.size()) {
            break;
        }
    }
    return t;
}

} // namespace sonabrix
