// The number and text of the last call on a C handle that failed, kept until the next call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sonabrix::capi {

class LastError {
public:
    // Records the failure and returns its number; a text that cannot be kept is left empty.
    int32_t Set(int32_t number, std::string_view text) noexcept;
    void Clear() noexcept;

    int32_t Number() const noexcept { return number_; }
    const std::string& Text() const noexcept { return text_; }

private:
    int32_t number_ = 0;
    std::string text_;
};

} // namespace sonabrix::capi
