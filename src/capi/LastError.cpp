/*
 * Keeps a failure's kind and number even when memory for its text runs out: both are stored before
 * the copy.
 */
#include "capi/LastError.h"

namespace sonabrix::capi {

int32_t LastError::Set(ErrorKind kind, int32_t number, std::string_view text) noexcept {
    kind_ = kind;
    number_ = number;
    try {
        text_.assign(text);
    } catch (...) {
        text_.clear();
    }
    return number;
}

void LastError::Clear() noexcept {
    kind_ = ErrorKind::None;
    number_ = 0;
    text_.clear();
}

} // namespace sonabrix::capi
