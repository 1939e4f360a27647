// The picture on the control's face: resources/control.png, embedded in the library at build
// time so the control needs no file at run time.
#include <sonabrix/cSonabrix.h>

#include "generated/ControlPicture.h"

namespace sonabrix {

std::span<const uint8_t> cSonabrix::Picture() {
    return generated::kControlPicture;
}

} // namespace sonabrix
