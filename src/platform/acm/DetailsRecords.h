// The service's records of what a driver reports: the same records whether a caller asks
// through the handle-shaped operations or reads a driver directly.
#pragma once

#include "platform/acm/AcmDriver.h"

namespace sonabrix {

// The driver's details record; the driver's own failure when it cannot give its texts.
MMRESULT DriverDetailsOf(const AcmDriver& driver, ACMDRIVERDETAILSA& record);

// The record of the driver's tag at `index` among its tags; `support` is the driver's.
ACMFORMATTAGDETAILSA TagDetailsOf(const FormatTagInfo& tag, uint32_t index, uint32_t support);

// The record of a format of `tag` at `index` among the tag's candidates; pwfx is left empty.
ACMFORMATDETAILSA FormatDetailsOf(const FormatInfo& format, uint16_t tag, uint32_t index,
                                  uint32_t support);

} // namespace sonabrix
