// The functions of libopusenc that the Ogg Opus writer calls, from the library loaded on first
// use (it brings libopus with it).
#pragma once

#include <opus/opusenc.h>
#include <string>

namespace sonabrix {

struct OpusEncLibrary {
    decltype(&ope_comments_create) commentsCreate = nullptr;
    decltype(&ope_comments_add) commentsAdd = nullptr;
    decltype(&ope_comments_destroy) commentsDestroy = nullptr;
    decltype(&ope_encoder_create_callbacks) createCallbacks = nullptr;
    decltype(&ope_encoder_write_float) writeFloat = nullptr;
    decltype(&ope_encoder_drain) drain = nullptr;
    decltype(&ope_encoder_destroy) destroy = nullptr;
    decltype(&ope_encoder_ctl) ctl = nullptr;
    decltype(&ope_strerror) strerror = nullptr;
};

// The functions, or nullptr when libopusenc cannot be loaded.
const OpusEncLibrary* OpusEnc();
// Why libopusenc cannot be used, naming it; empty while it can.
const std::string& OpusEncLibraryFailure();

} // namespace sonabrix
