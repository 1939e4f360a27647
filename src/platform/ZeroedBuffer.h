// A large zero-filled byte buffer whose untouched pages cost no resident memory: calloc hands
// out fresh, already-zero pages for big sizes instead of writing zeros into them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>

namespace sonabrix {

class ZeroedBuffer {
public:
    ZeroedBuffer() = default;
    explicit ZeroedBuffer(std::size_t size)
        : data_(static_cast<uint8_t*>(std::calloc(size == 0 ? 1 : size, 1))), size_(size) {
        if (!data_) {
            throw std::bad_alloc();
        }
    }

    std::span<uint8_t> span() { return {data_.get(), size_}; }
    std::span<const uint8_t> span() const { return {data_.get(), size_}; }
    uint8_t* data() { return data_.get(); }
    std::size_t size() const { return size_; }

private:
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, Free> data_;
    std::size_t size_ = 0;
};

} // namespace sonabrix
