// The functions of libgsm that the GSM 6.10 coders call, from the library loaded on first use.
#pragma once

#include <gsm.h>
#include <string>

namespace sonabrix {

struct GsmLibrary {
    decltype(&gsm_create) create = nullptr;
    decltype(&gsm_destroy) destroy = nullptr;
    decltype(&gsm_option) option = nullptr;
    decltype(&gsm_encode) encode = nullptr;
    decltype(&gsm_decode) decode = nullptr;
};

// libgsm's functions, or nullptr when it cannot be loaded.
const GsmLibrary* Gsm();
// Why libgsm cannot be used, naming it; empty while it can.
const std::string& GsmLibraryFailure();

} // namespace sonabrix
