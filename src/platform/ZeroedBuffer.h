// A large zero-filled byte buffer whose untouched pages cost no resident memory. A big one is a
// mapping of fresh zero pages of its own, released to the system when it goes: calloc would do
// the same only for a while, since the allocator raises its threshold for mappings as big
// blocks are freed, and then hands out reused memory that it must fill with zeros, so that a
// process converting file after file would write and keep every byte of every buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>

namespace sonabrix {

// How a ZeroedBuffer's memory goes back.
struct ZeroedRelease {
    std::size_t mapped = 0; // the length of the mapping; 0 for a block of the allocator
    void operator()(uint8_t* p) const;
};

class ZeroedBuffer {
public:
    ZeroedBuffer() = default;
    // Throws std::bad_alloc when the memory cannot be had.
    explicit ZeroedBuffer(std::size_t size);
    // A buffer moved from is empty.
    ZeroedBuffer(ZeroedBuffer&& other) noexcept
        : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)) {}
    ZeroedBuffer& operator=(ZeroedBuffer&& other) noexcept {
        data_ = std::move(other.data_);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }

    std::span<uint8_t> span() { return {data_.get(), size_}; }
    std::span<const uint8_t> span() const { return {data_.get(), size_}; }
    uint8_t* data() { return data_.get(); }
    std::size_t size() const { return size_; }

private:
    std::unique_ptr<uint8_t, ZeroedRelease> data_;
    std::size_t size_ = 0;
};

} // namespace sonabrix
