/*
 * Maps an output fault to the number and text of its Error event by searching a small constant
 * table. The texts are views of string literals, so a returned event stays valid for the whole
 * program.
 */
#include "control/OutputErrors.h"

#include <array>
#include <utility>

namespace sonabrix {
namespace {

// The size must equal the number of rows: unfilled rows would be zeroed pairs.
constexpr std::array<std::pair<OutputFault, ErrorEvent>, 11> kErrors{{
    {OutputFault::None, {0, ""}},
    {OutputFault::IsSource, {11, "Destination is the source file"}},
    {OutputFault::IsFolder, {12, "Destination is a folder"}},
    {OutputFault::NoFolder, {13, "Destination folder doesn't exist"}},
    {OutputFault::Denied, {14, "Destination can't be written: permission denied"}},
    {OutputFault::NameTooLong, {15, "Destination name too long"}},
    {OutputFault::NoSpace, {16, "Destination disk is full"}},
    {OutputFault::TooLarge, {17, "Destination file too large"}},
    {OutputFault::CreateFailed, {6, "Can't init formats conversion"}},
    {OutputFault::WriteFailed, {9, "Can't write destination file"}},
    {OutputFault::ReplaceFailed, {18, "Can't replace destination file"}},
}};

} // namespace

ErrorEvent OutputError(OutputFault fault) {
    for (const auto& [key, error] : kErrors) {
        if (key == fault) {
            return error;
        }
    }
    // A fault without a row is reported like WriteFailed.
    return {9, "Can't write destination file"};
}

} // namespace sonabrix
