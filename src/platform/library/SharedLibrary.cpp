#include "platform/library/SharedLibrary.h"

#include <dlfcn.h>

namespace sonabrix::platform {
namespace {

std::string LoaderError() {
    const char* text = dlerror();
    return text != nullptr ? text : "unknown error";
}

} // namespace

SharedLibrary::SharedLibrary(const char* name) : name_(name) {
    // RTLD_LAZY: only the few functions a codec calls are ever bound. RTLD_LOCAL keeps the
    // library's symbols out of the global scope, where a later library could pick them up.
    // RTLD_NODELETE keeps it mapped after the last close: what it allocated for itself (the
    // OpenMP runtime behind libsoxr does) stays reachable to the process's end, as for a
    // library linked at start.
    handle_ = dlopen(name, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
    if (handle_ == nullptr) {
        failure_ = name_ + " could not be loaded (" + LoaderError() + ")";
    }
}

SharedLibrary::~SharedLibrary() {
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
}

void* SharedLibrary::Find(const char* symbol) {
    if (handle_ == nullptr) {
        return nullptr;
    }
    dlerror();
    void* address = dlsym(handle_, symbol);
    if (address == nullptr && failure_.empty()) {
        failure_ = name_ + " has no " + symbol + " (" + LoaderError() + ")";
    }
    return address;
}

} // namespace sonabrix::platform
