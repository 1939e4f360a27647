// The signals that end a conversion as a cancel does: Ctrl-C, SIGTERM, SIGHUP, and SIGPIPE when
// a reader of standard output goes away. While a scope is alive they set a flag, which the run's
// next Progress event turns into Cancel, so the shorter file the cancel leaves is complete; and
// they interrupt the library's transfers, so a write blocked on a stalled reader (standard
// output, --events, a FIFO) fails at once instead of waiting for it.
#pragma once

#include <csignal>
#include <cstddef>
#include <iterator>

namespace sonabrix::cli {

class SignalScope {
public:
    SignalScope();
    ~SignalScope();
    SignalScope(const SignalScope&) = delete;
    SignalScope& operator=(const SignalScope&) = delete;

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
    struct sigaction previous_[std::size(kSignals)]{};
};

// The first signal caught in a scope; 0 when none was.
int CaughtSignal();

} // namespace sonabrix::cli
