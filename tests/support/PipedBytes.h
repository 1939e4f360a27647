// A stream of bytes in memory handed out a few at a time, as a pipe hands them out.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <sonabrix/SourceStream.h>

namespace sonabrix::test {

// `bytes`, at most `step` of them a read; every read from `failAt` on fails, where it is set.
class PipedBytes final : public SourceStream {
public:
    PipedBytes(std::vector<uint8_t> bytes, std::size_t step,
               std::optional<std::size_t> failAt = std::nullopt)
        : bytes_(std::move(bytes)), step_(step), failAt_(failAt) {}

    int64_t Read(std::span<uint8_t> destination) override {
        if (failAt_ && at_ >= *failAt_) {
            return -1;
        }
        const std::size_t limit = failAt_ ? std::min(bytes_.size(), *failAt_) : bytes_.size();
        const std::size_t n = std::min({destination.size(), step_, limit - at_});
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), n, destination.begin());
        at_ += n;
        return static_cast<int64_t>(n);
    }
    std::size_t taken() const { return at_; }

private:
    std::vector<uint8_t> bytes_;
    std::size_t step_;
    std::optional<std::size_t> failAt_;
    std::size_t at_ = 0;
};

} // namespace sonabrix::test
