// The one table of the library's errors: for each kind, the number and the text that events,
// exceptions and C errors report, and the file it is about. Numbers repeat where callers have
// always seen them so (1 for every source problem); the kinds never do. A text may hold "{}"
// marks, filled in order with the details of the one error (a name, a reason).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include <sonabrix/ErrorKind.h>

namespace sonabrix {

struct ErrorEvent {
    ErrorKind kind = ErrorKind::None;
    int32_t number = 0;
    std::string text;
};

// The kind's number and text, its marks filled with `details` (a mark without one stays empty).
ErrorEvent ErrorOf(ErrorKind kind, std::initializer_list<std::string_view> details = {});

// Throws the kind's error as an AutomationError.
[[noreturn]] void Throw(ErrorKind kind, std::initializer_list<std::string_view> details = {});

} // namespace sonabrix
