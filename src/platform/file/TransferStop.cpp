#include <atomic>

#include <sonabrix/Interrupt.h>

namespace sonabrix {
namespace {

// Lock-free, so that a signal handler may set it.
std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

} // namespace

void InterruptTransfers() {
    g_interrupted.store(true, std::memory_order_relaxed);
}

bool TransfersInterrupted() {
    return g_interrupted.load(std::memory_order_relaxed);
}

void ResumeTransfers() {
    g_interrupted.store(false, std::memory_order_relaxed);
}

} // namespace sonabrix
