/*
 * Keeps posted messages in a list and a quit request as a flag with its code, all behind one
 * mutex, so one thread can post while another reads. Messages leave oldest first, and a second
 * quit request before the first is taken replaces its code. The id of the main thread is also kept
 * here; PostMessage uses it to decide whether the screen must be woken.
 */
#include "platform/user/internal/message_queue.h"
#include "platform/user/user_state.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace dw::user {

void MessageQueue::post(const MSG& msg) {
    {
        std::lock_guard lock(mutex_);
        messages_.push_back(msg);
        signalled_ = true;
    }
    posted_.notify_all();
}

void MessageQueue::postQuit(int exitCode) {
    std::lock_guard lock(mutex_);
    quit_ = true;
    quitCode_ = exitCode;
}

bool InRange(UINT message, UINT min, UINT max) { return (min == 0 && max == 0) || (message >= min && message <= max); }

// A zero filter accepts every window. Messages that do not match are stepped over and keep their
// order.
bool MessageQueue::take(MSG& msg, HWND filter, UINT min, UINT max, bool remove) {
    std::lock_guard lock(mutex_);
    for (auto it = messages_.begin(); it != messages_.end(); ++it) {
        if (filter && it->hwnd != filter) continue;
        if (!InRange(it->message, min, max)) continue;
        msg = *it;
        // Erasing invalidates `it`, so the loop has to end here.
        if (remove) messages_.erase(it);
        return true;
    }
    return false;
}

bool MessageQueue::takeQuit(int& exitCode, bool remove) {
    std::lock_guard lock(mutex_);
    if (!quit_) return false;
    exitCode = quitCode_;
    if (remove) quit_ = false;
    return true;
}

void MessageQueue::removeMessagesFor(HWND hwnd) {
    std::lock_guard lock(mutex_);
    messages_.erase(std::remove_if(messages_.begin(), messages_.end(), [hwnd](const MSG& m) { return m.hwnd == hwnd; }),
                    messages_.end());
}

void MessageQueue::waitForPost(int timeoutMs) {
    std::unique_lock lock(mutex_);
    // A post made before the wait began has already set signalled_, so the wait ends at once
    // instead of missing it.
    posted_.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)), [this] { return signalled_; });
    signalled_ = false;
}

void MessageQueue::clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
    quit_ = false;
    quitCode_ = 0;
    signalled_ = false;
}

MessageQueue& Queue() { return State().table<MessageQueue>(); }

namespace {
struct MainThreadId {
    std::atomic<std::thread::id> id{std::this_thread::get_id()};
};

std::atomic<std::thread::id>& MainThread() { return State().table<MainThreadId>().id; }
}  // namespace

void SetMainThread() { MainThread().store(std::this_thread::get_id()); }

bool OnMainThread() { return MainThread().load() == std::this_thread::get_id(); }

}  // namespace dw::user
