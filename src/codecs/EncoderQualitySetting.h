// The quality the searching encoders take when a conversion opens. The destination record cannot
// say it, so the choice is the opening thread's, read as each encoding is made; controls
// converting at once on other threads each keep their own.
#pragma once

#include <sonabrix/EncoderQuality.h>

namespace sonabrix {

void SetEncoderQuality(EncoderQuality quality);
EncoderQuality CurrentEncoderQuality();

} // namespace sonabrix
