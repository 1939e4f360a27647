// Owns one conversion stream of the codec service and closes it when let go, so no path out of
// a run leaves a stream open.
#pragma once

#include <utility>

#include "platform/acm/Acm.h"

namespace sonabrix {

class OwnedStream {
public:
    OwnedStream() = default;
    explicit OwnedStream(HACMSTREAM handle) : handle_(handle) {}
    OwnedStream(OwnedStream&& other) noexcept : handle_(std::exchange(other.handle_, 0)) {}
    OwnedStream& operator=(OwnedStream&& other) noexcept {
        if (this != &other) {
            Close();
            handle_ = std::exchange(other.handle_, 0);
        }
        return *this;
    }
    OwnedStream(const OwnedStream&) = delete;
    OwnedStream& operator=(const OwnedStream&) = delete;
    ~OwnedStream() { Close(); }

    // 0 when no stream is held.
    HACMSTREAM get() const { return handle_; }
    void Close() {
        if (handle_ != 0) {
            acmStreamClose(std::exchange(handle_, 0), 0);
        }
    }

private:
    HACMSTREAM handle_ = 0;
};

} // namespace sonabrix
