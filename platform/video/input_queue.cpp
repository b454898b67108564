/*
 * Passes events between threads in arrival order. One mutex guards both the deque and the wake
 * flag, and waiters are notified after it is released.
 */
#include "platform/video/input_queue.h"

#include <chrono>

namespace dw::video {

void InputQueue::push(const InputEvent& event) {
    {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }
    changed_.notify_all();
}

bool InputQueue::pop(InputEvent& event) {
    std::lock_guard lock(mutex_);
    if (events_.empty()) return false;
    event = events_.front();
    events_.pop_front();
    return true;
}

bool InputQueue::empty() const {
    std::lock_guard lock(mutex_);
    return events_.empty();
}

void InputQueue::wait(int timeoutMs) {
    std::unique_lock lock(mutex_);
    auto ready = [this] { return woken_ || !events_.empty(); };
    if (timeoutMs < 0) {
        changed_.wait(lock, ready);
    } else {
        changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    }
    // Cleared however the wait ended, so several wake() calls before one wait count as one. Events
    // stay queued for pop().
    woken_ = false;
}

void InputQueue::wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    changed_.notify_all();
}

}  // namespace dw::video
