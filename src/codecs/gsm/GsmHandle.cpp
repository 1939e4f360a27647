#include "codecs/gsm/GsmHandle.h"

namespace sonabrix {

GsmHandle::GsmHandle() : library_(Gsm()) {
    Renew();
}

void GsmHandle::Renew() {
    if (library_ == nullptr) {
        return;
    }
    state_ = std::unique_ptr<gsm_state, Destroy>(library_->create(), Destroy{library_});
    int wav49 = 1;
    // Setting the option answers its previous value, -1 where libgsm was built without it.
    if (state_ && library_->option(state_.get(), GSM_OPT_WAV49, &wav49) < 0) {
        state_.reset();
    }
}

} // namespace sonabrix
