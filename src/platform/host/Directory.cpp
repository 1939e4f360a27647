/*
 * A single stat call decides; an empty name or a failed lookup answers false.
 */
#include "platform/host/Directory.h"

#include <sys/stat.h>

namespace sonabrix::platform {

bool IsOrdinaryFile(const std::string& name) {
    struct stat st {};
    return !name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace sonabrix::platform
