// Owns one libgsm coder state set to the WAV framing (GSM_OPT_WAV49) before its first frame: the
// state a GSM 6.10 stream carries from frame to frame, encoder or decoder.
#pragma once

#include <gsm.h>
#include <memory>

namespace sonabrix {

class GsmHandle {
public:
    // Empty when libgsm cannot make the state or has no WAV framing.
    GsmHandle();

    explicit operator bool() const { return state_ != nullptr; }
    gsm get() const { return state_.get(); }
    // Replaces the state with a fresh one, as at the start of a stream; empty on failure.
    void Renew();

private:
    struct Destroy {
        void operator()(gsm state) const { gsm_destroy(state); }
    };
    std::unique_ptr<gsm_state, Destroy> state_;
};

} // namespace sonabrix
