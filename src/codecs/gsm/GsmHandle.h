// Owns one libgsm coder state set to the WAV framing (GSM_OPT_WAV49) before its first frame: the
// state a GSM 6.10 stream carries from frame to frame, encoder or decoder. libgsm is loaded by
// the first handle made; without it every handle is empty.
#pragma once

#include <gsm.h>
#include <memory>

#include "codecs/gsm/GsmLibrary.h"

namespace sonabrix {

class GsmHandle {
public:
    // Empty when libgsm cannot be loaded, cannot make the state or has no WAV framing.
    GsmHandle();

    explicit operator bool() const { return state_ != nullptr; }
    gsm get() const { return state_.get(); }
    // libgsm's functions; only while the handle is not empty.
    const GsmLibrary& library() const { return *library_; }
    // Replaces the state with a fresh one, as at the start of a stream; empty on failure.
    void Renew();

private:
    struct Destroy {
        const GsmLibrary* library; // value-initialised to nullptr with an empty handle
        void operator()(gsm state) const { library->destroy(state); }
    };
    const GsmLibrary* library_;
    std::unique_ptr<gsm_state, Destroy> state_;
};

} // namespace sonabrix
