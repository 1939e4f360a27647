/*
 * Turns exceptions into the numbers a C caller sees. Record is the common end: it stores number
 * and text when there is a LastError and otherwise just returns the number.
 */
#include "capi/Guarded.h"

#include <exception>
#include <new>
#include <string>

#include <sonabrix/AutomationError.h>

#include "control/ControlErrors.h"

namespace sonabrix::capi {
namespace {

// A failure the control has no number for: a fault of the library itself.
constexpr int32_t kInternalError = 51;

int32_t Record(LastError* last, int32_t number, std::string_view text) noexcept {
    return last != nullptr ? last->Set(number, text) : number;
}

int32_t Record(LastError* last, ControlError error) noexcept {
    try {
        const ErrorEvent e = ErrorOf(error);
        return Record(last, e.number, e.text);
    } catch (...) {
        // Building the text can itself fail, for instance for lack of memory; the number is then
        // given without one.
        return Record(last, error == ControlError::OutOfMemory ? 7 : 91, "");
    }
}

} // namespace

int32_t CurrentFailure(LastError* last) noexcept {
    try {
        // Rethrowing lets one function sort whatever a catch block holds; bad_alloc has to be
        // caught before std::exception, its base.
        throw;
    } catch (const AutomationError& e) {
        return Record(last, e.number(), e.what());
    } catch (const std::bad_alloc&) {
        return Record(last, ControlError::OutOfMemory);
    } catch (const std::exception& e) {
        return Record(last, kInternalError, e.what());
    } catch (...) {
        return Record(last, kInternalError, "Internal error");
    }
}

int32_t MissingControl() noexcept {
    return Record(nullptr, ControlError::MissingObject);
}

void ThrowMissing() {
    Throw(ControlError::MissingObject);
}

} // namespace sonabrix::capi
