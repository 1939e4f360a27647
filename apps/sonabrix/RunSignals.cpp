#include "RunSignals.h"

#include <sonabrix/Interrupt.h>

namespace sonabrix::cli {
namespace {

// A volatile sig_atomic_t is a type that a handler may portably write.
volatile std::sig_atomic_t g_signal = 0;

// The first signal says how the run ends; a SIGPIPE that follows a TERM is its consequence.
void OnSignal(int signal) {
    if (g_signal == 0) {
        g_signal = signal;
    }
    InterruptTransfers();
}

} // namespace

SignalScope::SignalScope() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    // No SA_RESTART: a write blocked on a stalled reader returns, and the library gives it up.
    action.sa_flags = 0;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], &action, &previous_[i]);
    }
}

SignalScope::~SignalScope() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], &previous_[i], nullptr);
    }
}

int CaughtSignal() {
    return g_signal;
}

} // namespace sonabrix::cli
