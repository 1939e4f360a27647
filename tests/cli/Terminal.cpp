/*
 * Holds the master end of a pseudo-terminal whose other end the program opens by name: what the
 * test writes here arrives as typed keys, and what the program prints is read back here.
 */
#include "Terminal.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <unistd.h>

namespace sonabrix::test {

Terminal::Terminal(int columns) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    // The other end can be opened only after grantpt and unlockpt have succeeded.
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    path_ = ::ptsname(master_);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master_, TIOCSWINSZ, &size);
}

Terminal::~Terminal() {
    ::close(master_);
}

void Terminal::Type(const std::string& keys) const {
    if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
        throw std::runtime_error("cannot type into the terminal");
    }
}

std::string Terminal::Shown(std::chrono::milliseconds wait) {
    std::string shown;
    int timeout = static_cast<int>(wait.count());
    for (;;) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, timeout) <= 0 || (p.revents & POLLIN) == 0) {
            return shown;
        }
        char buffer[4096];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        // On Linux the read fails once nobody holds the other end open, which counts here as the
        // end of the output.
        if (n <= 0) {
            return shown;
        }
        shown.append(buffer, static_cast<std::size_t>(n));
        timeout = 0;
    }
}

} // namespace sonabrix::test
