// The number and text of the last call on a C handle that failed, kept until the next call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <sonabrix/ErrorKind.h>

namespace sonabrix::capi {

class LastError {
public:
    // Records the failure and returns its number; a text that cannot be kept is left empty.
    int32_t Set(ErrorKind kind, int32_t number, std::string_view text) noexcept;
    void Clear() noexcept;

    ErrorKind Kind() const noexcept { return kind_; }
    int32_t Number() const noexcept { return number_; }
    const std::string& Text() const noexcept { return text_; }

private:
    ErrorKind kind_ = ErrorKind::None;
    int32_t number_ = 0;
    std::string text_;
};

} // namespace sonabrix::capi
