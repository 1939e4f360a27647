#include "codecs/gsm/GsmHandle.h"

namespace sonabrix {

GsmHandle::GsmHandle() {
    Renew();
}

void GsmHandle::Renew() {
    state_.reset(gsm_create());
    int wav49 = 1;
    // Setting the option answers its previous value, -1 where libgsm was built without it.
    if (state_ && gsm_option(state_.get(), GSM_OPT_WAV49, &wav49) < 0) {
        state_.reset();
    }
}

} // namespace sonabrix
