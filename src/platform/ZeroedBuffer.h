// A large zero-filled array whose untouched pages cost no resident memory: calloc hands out
// fresh, already-zero pages for big sizes instead of writing zeros into them, so a buffer sized
// for the largest block costs only what a run writes into it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>
#include <type_traits>

namespace sonabrix {

template <typename T> class ZeroedArray {
    static_assert(std::is_trivial_v<T>, "calloc's zero bytes must be valid elements");

public:
    ZeroedArray() = default;
    explicit ZeroedArray(std::size_t size)
        : data_(static_cast<T*>(std::calloc(size == 0 ? 1 : size, sizeof(T)))), size_(size) {
        if (!data_) {
            throw std::bad_alloc();
        }
    }

    std::span<T> span() { return {data_.get(), size_}; }
    std::span<const T> span() const { return {data_.get(), size_}; }
    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }
    std::size_t size() const { return size_; }

private:
    struct Free {
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T, Free> data_;
    std::size_t size_ = 0;
};

using ZeroedBuffer = ZeroedArray<uint8_t>;

} // namespace sonabrix
