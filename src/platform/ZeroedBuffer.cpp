#include "platform/ZeroedBuffer.h"

#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace sonabrix {
namespace {

// Smaller buffers are filled by the codecs anyway; from this size on, a mapping of their own.
constexpr std::size_t kMappedFrom = 256 * 1024;

} // namespace

ZeroedBuffer::ZeroedBuffer(std::size_t size) : size_(size) {
    if (size < kMappedFrom) {
        data_.reset(static_cast<uint8_t*>(std::calloc(size == 0 ? 1 : size, 1)));
    } else {
        void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        data_ = {p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p), ZeroedRelease{size}};
    }
    if (!data_) {
        throw std::bad_alloc();
    }
}

void ZeroedRelease::operator()(uint8_t* p) const {
    if (mapped > 0) {
        ::munmap(p, mapped);
    } else {
        std::free(p);
    }
}

} // namespace sonabrix
