// A conversion made of stages, each stage's output the next one's source: what a stream through
// PCM runs. Between two stages a buffer sized once holds what the later stage has not taken yet,
// room for twice what that stage may wait for.
// Mid-stream every stage gets whole blocks of its source; at the end of the stream each stage is
// drained in order, a stage getting the end only once the one before it has handed out all.
#pragma once

#include <memory>
#include <vector>

#include "platform/ByteQueue.h"
#include "platform/acm/AcmDriver.h"

namespace sonabrix {

class ChainedConversion final : public AcmConversion {
public:
    // Two stages or more.
    explicit ChainedConversion(std::vector<std::unique_ptr<AcmConversion>> stages);

    uint32_t SourceBlockBytes() const override { return stages_.front()->SourceBlockBytes(); }
    uint64_t SourceAtOnce() const override { return stages_.front()->SourceAtOnce(); }
    uint64_t DestinationBound(uint64_t srcBytes) const override;
    uint64_t SourceFor(uint64_t dstBytes) const override;
    void Reset() override;
    Transfer Convert(std::span<const uint8_t> src, std::span<uint8_t> dst, bool end) override;

private:
    // The bytes one stage has written and the next has not taken yet.
    struct Link {
        ByteQueue bytes;
        // The least room the stage before is given: one block's output of it.
        std::size_t leastRoom = 0;
    };

    // Runs stage i once, if it can move anything; true when it did or became drained.
    bool Step(std::size_t i, std::span<const uint8_t> src, std::span<uint8_t> dst, bool end,
              Transfer& t);

    std::vector<std::unique_ptr<AcmConversion>> stages_;
    std::vector<Link> links_;   // links_[i] between stage i and stage i + 1
    std::vector<bool> drained_; // per stage: handed out everything at the end of the stream
};

} // namespace sonabrix
