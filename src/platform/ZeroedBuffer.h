// A large zero-filled array whose untouched pages cost no resident memory, so a buffer sized for
// the largest block costs only what a run writes into it. A big one is a mapping of its own
// (fresh zero pages, given back whole when it goes); calloc would take it from the heap and
// write zeros over it once the allocator has raised its mapping threshold.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>
#include <sys/mman.h>
#include <type_traits>
#include <utility>

namespace sonabrix {

template <typename T> class ZeroedArray {
    static_assert(std::is_trivial_v<T>, "zero bytes must be valid elements");

public:
    ZeroedArray() = default;
    explicit ZeroedArray(std::size_t size)
        : data_(Allocate(size), Free{Bytes(size)}), size_(size) {}
    // An array moved from is empty.
    ZeroedArray(ZeroedArray&& other) noexcept
        : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)) {}
    ZeroedArray& operator=(ZeroedArray&& other) noexcept {
        data_ = std::move(other.data_);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }

    std::span<T> span() { return {data_.get(), size_}; }
    std::span<const T> span() const { return {data_.get(), size_}; }
    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }
    std::size_t size() const { return size_; }

private:
    // From this size on, a mapping of its own.
    static constexpr std::size_t kMappedBytes = 64 * 1024;

    static std::size_t Bytes(std::size_t size) {
        if (size > SIZE_MAX / sizeof(T)) {
            throw std::bad_alloc();
        }
        return size == 0 ? sizeof(T) : size * sizeof(T);
    }
    static T* Allocate(std::size_t size) {
        const std::size_t bytes = Bytes(size);
        void* p = bytes >= kMappedBytes ? ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                                                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                        : std::calloc(bytes, 1);
        if (p == nullptr || p == MAP_FAILED) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(p);
    }
    struct Free {
        std::size_t bytes; // value-initialised to 0 with an empty array
        void operator()(T* p) const {
            if (bytes >= kMappedBytes) {
                ::munmap(p, bytes);
            } else {
                std::free(p);
            }
        }
    };
    std::unique_ptr<T, Free> data_;
    std::size_t size_ = 0;
};

using ZeroedBuffer = ZeroedArray<uint8_t>;

} // namespace sonabrix
