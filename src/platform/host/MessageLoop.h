// A thread's message loop: posted tasks and timers, dispatched by Run until Quit or, from inside
// long work, by DoEvents, which dispatches what is waiting and due and returns. A host with a
// loop of its own drives this one with DoEvents. Post may be called from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

namespace sonabrix::platform {

class MessageLoop {
public:
    using Task = std::function<void()>;
    using Clock = std::chrono::steady_clock;

    // The loop of the calling thread, created on first use.
    static MessageLoop& ForThisThread();

    void Post(Task task);
    // A timer that ticks every interval until killed; ids are never 0 and never reused.
    uint32_t SetTimer(std::chrono::milliseconds interval, Task tick);
    void KillTimer(uint32_t id);

    // Dispatches the tasks posted before the call and the ticks of the timers due now.
    void DoEvents();
    // Dispatches until Quit, waiting for the next task or timer in between.
    void Run();
    void Quit();

private:
    struct Timer {
        std::chrono::milliseconds interval;
        Clock::time_point due;
        std::shared_ptr<Task> tick;
        bool ticking = false; // a tick that pumps the loop does not tick again inside itself
    };

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    std::map<uint32_t, Timer> timers_;
    uint32_t nextTimer_ = 1;
    bool quit_ = false;
};

} // namespace sonabrix::platform
