// The signals that end a conversion as a cancel does: Ctrl-C, SIGTERM, SIGHUP, and SIGPIPE when
// a reader of standard output goes away. While a scope is alive they only set a flag; the run's
// next Progress event turns it into Cancel, so the shorter file the cancel leaves is complete.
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

// The last signal caught in a scope; 0 when none was.
int CaughtSignal();

} // namespace sonabrix::cli
