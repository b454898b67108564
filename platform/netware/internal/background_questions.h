// Connection-information questions asked for the program on a thread of the shell's own, so that
// a program's message loop never waits for the file server: each answer comes back as a posted
// message, as IPX completions do.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/netware/fileserver_client.h"
#include "nwnetapi.h"
#include "port_additions.h"

namespace dw::netware {

inline constexpr size_t kMaxQueuedQuestions = 256;

class BackgroundQuestions {
public:
    BackgroundQuestions() = default;
    ~BackgroundQuestions() { stop(); }
    BackgroundQuestions(const BackgroundQuestions&) = delete;
    BackgroundQuestions& operator=(const BackgroundQuestions&) = delete;

    // Queues the question; false when kMaxQueuedQuestions wait already.
    bool post(NWCONNINFOREQUEST* request);
    // Drops the questions not yet answered (without posting) and waits for the thread to end;
    // no request block is touched after this returns. Later posts start the thread again.
    void stop();

private:
    struct Question {
        NWCONNINFOREQUEST* request;
        DWORD farAddress;
    };
    void run();
    // Asks one question and fills in its block; false when the server did not answer.
    bool answer(NWCONNINFOREQUEST* request);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Question> queue_;
    bool stopping_ = false;
    std::thread thread_;
    std::unique_ptr<FileServerClient> client_;  // used on the thread only
};

}  // namespace dw::netware
