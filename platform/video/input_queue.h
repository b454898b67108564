// Input events waiting for the message loop, filled from any thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/video/screen.h"

namespace dw::video {

class InputQueue {
public:
    void push(const InputEvent& event);
    // Takes the oldest event; false when there is none.
    bool pop(InputEvent& event);
    bool empty() const;
    // Returns when an event is queued, wake() was called since the last wait, or timeoutMs
    // passes (-1: no limit). A wake() that comes before the wait ends the wait at once.
    void wait(int timeoutMs);
    void wake();

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<InputEvent> events_;
    bool woken_ = false;
};

}  // namespace dw::video
