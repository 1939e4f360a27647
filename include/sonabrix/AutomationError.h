// The error a member of the library throws to its caller: a number and a description, as the
// control's Error event reports them (91 for a missing object, 10 for a call during a run).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include <sonabrix/Export.h>

namespace sonabrix {

class SONABRIX_API AutomationError : public std::runtime_error {
public:
    AutomationError(int32_t number, const std::string& description)
        : std::runtime_error(description), number_(number) {}

    int32_t number() const noexcept { return number_; }
    std::string description() const { return what(); }

private:
    int32_t number_;
};

} // namespace sonabrix
