#include "platform/ZeroedBuffer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <utility>

namespace sonabrix {
namespace {

// Small buffers come from the allocator and big ones are mappings of their own: either way
// every byte reads zero, every byte can be written, and the memory moves with the buffer and
// goes back once (the sanitizer builds see a double or a mismatched release).
TEST(ZeroedBuffer, EverySizeIsZeroedWritableAndMovable) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{64 * 1024 - 1},
                                   std::size_t{64 * 1024}, std::size_t{8 * 1024 * 1024 + 3}}) {
        SCOPED_TRACE(size);
        ZeroedBuffer buffer(size);
        ASSERT_EQ(buffer.size(), size);
        ASSERT_EQ(buffer.span().size(), size);
        EXPECT_TRUE(std::ranges::all_of(buffer.span(), [](uint8_t b) { return b == 0; }));
        std::ranges::fill(buffer.span(), uint8_t{0xA5});
        ZeroedBuffer moved = std::move(buffer);
        EXPECT_EQ(moved.size(), size);
        EXPECT_EQ(buffer.size(), 0u);
        EXPECT_TRUE(buffer.span().empty());
        EXPECT_TRUE(std::ranges::all_of(moved.span(), [](uint8_t b) { return b == 0xA5; }));
        buffer = ZeroedBuffer(size); // the moved-from buffer takes new memory, zeroed again
        EXPECT_TRUE(std::ranges::all_of(buffer.span(), [](uint8_t b) { return b == 0; }));
    }
}

} // namespace
} // namespace sonabrix
