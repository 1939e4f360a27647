/*
 * Installs a flag-setting handler for the scope's lifetime and puts the previous handlers back at
 * its end. The flag is never reset, so a caught signal can still be read afterwards.
 */
#include "RunSignals.h"

namespace sonabrix::cli {
namespace {

// A volatile sig_atomic_t is a type that a handler may portably write.
volatile std::sig_atomic_t g_signal = 0;

void OnSignal(int signal) {
    g_signal = signal;
}

} // namespace

SignalScope::SignalScope() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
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
