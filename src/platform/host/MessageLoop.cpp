/*
 * Keeps tasks and timers under one mutex but runs them with it released, so a callback may itself
 * post, kill timers or pump the loop. Run alternates a DoEvents pass with a wait on the condition
 * variable. Post and Quit change the shared state first and notify afterwards, which ends that
 * wait.
 */
#include "platform/host/MessageLoop.h"

#include <memory>
#include <vector>

namespace sonabrix::platform {

MessageLoop& MessageLoop::ForThisThread() {
    thread_local MessageLoop loop;
    return loop;
}

void MessageLoop::Post(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_all();
}

uint32_t MessageLoop::SetTimer(std::chrono::milliseconds interval, Task tick) {
    uint32_t id = 0;
    {
        std::lock_guard lock(mutex_);
        id = nextTimer_++;
        timers_[id] = Timer{interval, Clock::now() + interval,
                            std::make_shared<Task>(std::move(tick)), false};
    }
    wake_.notify_all();
    return id;
}

void MessageLoop::KillTimer(uint32_t id) {
    std::lock_guard lock(mutex_);
    timers_.erase(id);
}

void MessageLoop::DoEvents() {
    std::deque<Task> waiting;
    {
        std::lock_guard lock(mutex_);
        // Takes just what is queued now: a task that posts itself again lands in the emptied
        // queue, so it cannot keep this pass going.
        waiting.swap(tasks_);
    }
    for (auto& task : waiting) {
        task();
    }
    // Ids rather than iterators, since a tick may erase timers while the mutex is free.
    std::vector<uint32_t> due;
    {
        std::lock_guard lock(mutex_);
        const auto now = Clock::now();
        for (auto& [id, timer] : timers_) {
            if (timer.due <= now && !timer.ticking) {
                due.push_back(id);
            }
        }
    }
    for (const uint32_t id : due) {
        std::shared_ptr<Task> tick;
        {
            std::lock_guard lock(mutex_);
            const auto it = timers_.find(id);
            if (it == timers_.end()) {
                continue; // killed by an earlier tick
            }
            // Counted from now, so missed ticks are not made up: a 10 ms timer served 35 ms late
            // is next due 10 ms from here.
            it->second.due = Clock::now() + it->second.interval;
            it->second.ticking = true;
            // Shared ownership keeps the callable alive when the tick kills its own timer.
            tick = it->second.tick;
        }
        (*tick)();
        std::lock_guard lock(mutex_);
        if (const auto it = timers_.find(id); it != timers_.end()) {
            it->second.ticking = false;
        }
    }
}

void MessageLoop::Run() {
    while (true) {
        DoEvents();
        std::unique_lock lock(mutex_);
        if (quit_) {
            // Cleared so that the loop can run again later.
            quit_ = false;
            return;
        }
        if (!tasks_.empty()) {
            continue;
        }
        auto next = Clock::time_point::max();
        for (const auto& [id, timer] : timers_) {
            // A Run nested in a tick must skip that tick's timer: once overdue, it would make
            // every wait return at once.
            if (!timer.ticking && timer.due < next) {
                next = timer.due;
            }
        }
        if (next == Clock::time_point::max()) {
            wake_.wait(lock, [&] { return quit_ || !tasks_.empty(); });
        } else {
            wake_.wait_until(lock, next, [&] { return quit_ || !tasks_.empty(); });
        }
    }
}

void MessageLoop::Quit() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
}

} // namespace sonabrix::platform
