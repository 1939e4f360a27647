/*
 * Turns an output fault into the error reported for it by searching a constant table from the top.
 */
#include "control/ControlErrors.h"

#include <array>
#include <utility>

namespace sonabrix {
namespace {

// The size is written out: a row added without raising it does not compile.
constexpr std::array<std::pair<OutputFault, ErrorKind>, 9> kFaults{{
    {OutputFault::IsSource, ErrorKind::DestinationIsSource},
    {OutputFault::IsFolder, ErrorKind::DestinationIsFolder},
    {OutputFault::NoFolder, ErrorKind::NoDestinationFolder},
    {OutputFault::Denied, ErrorKind::DestinationDenied},
    {OutputFault::NameTooLong, ErrorKind::DestinationNameLong},
    {OutputFault::NoSpace, ErrorKind::DestinationFull},
    {OutputFault::TooLarge, ErrorKind::DestinationTooLarge},
    {OutputFault::CreateFailed, ErrorKind::CantInitFormats},
    {OutputFault::ReplaceFailed, ErrorKind::CantReplace},
}};

} // namespace

ErrorKind ErrorOfFault(OutputFault fault) {
    for (const auto& [key, error] : kFaults) {
        if (key == fault) {
            return error;
        }
    }
    // OutputFault::None has no row and would end here too, so callers rule it out first.
    return ErrorKind::CantWrite;
}

} // namespace sonabrix
