// The error a member of the library throws to its caller: its kind (ErrorKind.h), and the number
// and description the control's Error event reports for it (91 for a missing object, 10 for a
// call during a run).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include <sonabrix/ErrorKind.h>
#include <sonabrix/Export.h>

namespace sonabrix {

class SONABRIX_API AutomationError : public std::runtime_error {
public:
    // The kind's error with its number and text from the library's table.
    explicit AutomationError(ErrorKind kind);
    // The kind's error with its own number and text (a table text with its details filled in).
    AutomationError(ErrorKind kind, int32_t number, const std::string& description)
        : std::runtime_error(description), kind_(kind), number_(number) {}
    // A host's own error, of no kind the library knows (ErrorKind::None): what a host's event
    // handler throws to end a run.
    AutomationError(int32_t number, const std::string& description)
        : AutomationError(ErrorKind::None, number, description) {}

    ErrorKind kind() const noexcept { return kind_; }
    int32_t number() const noexcept { return number_; }
    std::string description() const { return what(); }

private:
    ErrorKind kind_;
    int32_t number_;
};

} // namespace sonabrix
