/*
 * Turns the exception being handled into an error number and, when a LastError is given, a stored
 * kind, number and text. Each handler ends in the four-argument Record, which hands the number
 * back whether or not there is somewhere to store it.
 */
#include "capi/Guarded.h"

#include <exception>
#include <new>
#include <string>

#include <sonabrix/AutomationError.h>

#include "platform/ErrorTable.h"

namespace sonabrix::capi {
namespace {

int32_t Record(LastError* last, ErrorKind kind, int32_t number, std::string_view text) noexcept {
    return last != nullptr ? last->Set(kind, number, text) : number;
}

int32_t Record(LastError* last, ErrorKind kind) noexcept {
    try {
        const ErrorEvent e = ErrorOf(kind);
        return Record(last, e.kind, e.number, e.text);
    } catch (...) {
        // No memory for the text: the number alone.
        return Record(last, kind, ErrorNumberOf(kind), "");
    }
}

} // namespace

int32_t CurrentFailure(LastError* last) noexcept {
    try {
        // Rethrows the caller's exception so that the handlers below can sort it by type; with
        // none being handled this would end the process.
        throw;
    } catch (const AutomationError& e) {
        return Record(last, e.kind(), e.number(), e.what());
    } catch (const std::bad_alloc&) {
        // Must stand before std::exception, its base, or a memory failure would be recorded as
        // Internal.
        return Record(last, ErrorKind::OutOfMemory);
    } catch (const std::exception& e) {
        // A fault of the library itself, said as it was thrown.
        return Record(last, ErrorKind::Internal, ErrorNumberOf(ErrorKind::Internal), e.what());
    } catch (...) {
        return Record(last, ErrorKind::Internal);
    }
}

int32_t MissingControl() noexcept {
    return Record(nullptr, ErrorKind::MissingObject);
}

void ThrowMissing() {
    Throw(ErrorKind::MissingObject);
}

} // namespace sonabrix::capi
