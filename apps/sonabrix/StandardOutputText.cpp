#include "StandardOutputText.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include <sonabrix/Interrupt.h>

namespace sonabrix::cli {
namespace {

// How long one wait for a stalled reader lasts before the interrupt is looked at again: a
// thread that does not take the signal itself still sees it this soon.
constexpr int kLookMilliseconds = 100;

} // namespace

bool WriteStandardOutput(std::string_view text) {
    while (!text.empty()) {
        // Lines are shorter than a pipe's atomic write, so a write once the pipe has room
        // does not wait.
        pollfd ready{STDOUT_FILENO, POLLOUT, 0};
        const int r = ::poll(&ready, 1, kLookMilliseconds);
        if (r == 0 || (r < 0 && errno == EINTR)) {
            if (TransfersInterrupted()) {
                return false;
            }
            continue;
        }
        const ssize_t n = r < 0 ? -1 : ::write(STDOUT_FILENO, text.data(), text.size());
        if (n < 0 && (errno != EINTR || TransfersInterrupted())) {
            return false;
        }
        text.remove_prefix(n < 0 ? 0 : static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace sonabrix::cli
