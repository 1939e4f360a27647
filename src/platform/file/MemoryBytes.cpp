/*
 * Serves a block of memory as a ByteSource through one cursor, which Read advances by the count it
 * copied and Seek replaces; the bytes are viewed, not copied, so they must outlive the source.
 */
#include <algorithm>
#include <limits>

#include <sonabrix/ByteSource.h>

namespace sonabrix {
namespace {

class Memory final : public ByteSource {
public:
    explicit Memory(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    int64_t Read(std::span<uint8_t> into) override {
        const std::size_t n = at_ < bytes_.size() ? std::min(into.size(), bytes_.size() - at_) : 0;
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), n, into.begin());
        at_ += n;
        return static_cast<int64_t>(n);
    }

    int64_t Seek(int64_t offset, int whence) override {
        const auto size = static_cast<int64_t>(bytes_.size());
        // With 100 bytes, whence 2 and offset -100 give position 0, while -101 returns -1 and
        // leaves the cursor where it was.
        const int64_t base = whence == 0 ? 0 : whence == 1 ? static_cast<int64_t>(at_) : size;
        // Past the end reads nothing, as a file does; before the start is refused.
        if (whence < 0 || whence > 2 || offset < -base ||
            offset > std::numeric_limits<int64_t>::max() - base) {
            return -1;
        }
        at_ = static_cast<std::size_t>(base + offset);
        return base + offset;
    }

private:
    std::span<const uint8_t> bytes_;
    std::size_t at_ = 0;
};

} // namespace

std::unique_ptr<ByteSource> MemoryBytes(std::span<const uint8_t> bytes) {
    return std::make_unique<Memory>(bytes);
}

} // namespace sonabrix
