// The program's message queue: posted messages and the quit flag. Posting is safe from any
// thread; everything else runs on the thread that started USER.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

#include "win16/user.h"

namespace dw::user {

class MessageQueue {
public:
    void post(const MSG& msg);
    void postQuit(int exitCode);
    // The oldest posted message for `filter` (0: any window) within [min, max] (0, 0: any).
    bool take(MSG& msg, HWND filter, UINT min, UINT max, bool remove);
    bool takeQuit(int& exitCode, bool remove);
    void removeMessagesFor(HWND hwnd);
    // For a process without a screen: waits until something is posted or timeoutMs passes.
    void waitForPost(int timeoutMs);
    void clear();

private:
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<MSG> messages_;
    bool quit_ = false;
    int quitCode_ = 0;
    bool signalled_ = false;
};

MessageQueue& Queue();

bool InRange(UINT message, UINT min, UINT max);
void SetMainThread();
bool OnMainThread();

// GetMessage and PeekMessage: the next message in the order of Windows (posted messages, the
// quit message, input, WM_PAINT, WM_TIMER); `wait` blocks until there is one.
bool NextMessage(MSG& msg, HWND filter, UINT min, UINT max, bool remove, bool wait);
// Waits until input, a posted message or the next timer may be there.
void WaitForMessages();

}  // namespace dw::user
