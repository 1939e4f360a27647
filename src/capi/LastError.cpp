/*
 * Holds one failure's number and text; the number is kept even when copying the text runs out of
 * memory.
 */
#include "capi/LastError.h"

namespace sonabrix::capi {

int32_t LastError::Set(int32_t number, std::string_view text) noexcept {
    number_ = number;
    try {
        text_.assign(text);
    } catch (...) {
        text_.clear();
    }
    return number;
}

void LastError::Clear() noexcept {
    number_ = 0;
    text_.clear();
}

} // namespace sonabrix::capi
