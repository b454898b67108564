// Connection-information questions asked for the program on threads of the shell's own, so that
// a program's message loop never waits for the file server: each answer comes back as a posted
// message, as IPX completions do. Each question stands alone: up to kQuestionsInFlight are asked
// at once, each by a worker with a UDP port of its own, and one that goes unanswered holds up
// and fails no other. The workers share one measure of the round trip to the server.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/netware/fileserver_client.h"
#include "platform/netware/internal/round_trip.h"
#include "nwnetapi.h"
#include "port_additions.h"

namespace dw::netware {

inline constexpr size_t kMaxQueuedQuestions = 256;
inline constexpr size_t kQuestionsInFlight = 32;

class BackgroundQuestions {
public:
    BackgroundQuestions() = default;
    ~BackgroundQuestions() { stop(); }
    BackgroundQuestions(const BackgroundQuestions&) = delete;
    BackgroundQuestions& operator=(const BackgroundQuestions&) = delete;

    // Queues the question; false when kMaxQueuedQuestions wait already.
    bool post(NWCONNINFOREQUEST* request);
    // Drops the questions not yet answered (without posting) and waits for the workers to end;
    // no request block is touched after this returns. Later posts start workers again.
    void stop();

private:
    struct Question {
        NWCONNINFOREQUEST* request;
        DWORD farAddress;
    };
    void run();
    // Asks one question with the worker's client (opened on first use) and fills in its block.
    void answer(std::unique_ptr<FileServerClient>& client, NWCONNINFOREQUEST* request);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Question> queue_;
    bool stopping_ = false;
    size_t idle_ = 0;  // workers waiting for a question
    std::vector<std::thread> workers_;
    std::shared_ptr<RoundTrip> roundTrip_ = std::make_shared<RoundTrip>();
};

}  // namespace dw::netware
