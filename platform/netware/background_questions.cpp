/*
 * Answers connection-info requests on worker threads, so the caller of post never waits for the
 * file server. A request goes into a queue guarded by one mutex; a worker takes it, asks the
 * server outside the lock, fills in the caller's structure and posts its notify message. Each
 * worker keeps a client of its own, while all of them share one round-trip measurement. The
 * request must stay valid until its message arrives.
 */
#include "platform/netware/internal/background_questions.h"

#include <cstring>

#include "platform/kernel/regular_file.h"
#include "platform/netware/internal/shell_names.h"
#include "platform/netware/login_state.h"
#include "win16/kernel.h"
#include "win16/user.h"
#include "port_additions.h"

namespace dw::netware {

// A full queue refuses the question. The first question after stop() finds no workers and clears
// the stop flag again. A woken worker counts as idle until it has the lock back, so idle workers
// are compared with queued questions: one idle and two queued starts another.
bool BackgroundQuestions::post(NWCONNINFOREQUEST* request) {
    std::lock_guard lock(mutex_);
    if (queue_.size() >= kMaxQueuedQuestions) return false;
    if (workers_.empty()) stopping_ = false;
    queue_.push_back({request, FarAddress(request)});
    // A worker more while every one is busy, up to kQuestionsInFlight.
    if (idle_ < queue_.size() && workers_.size() < kQuestionsInFlight) {
        workers_.emplace_back(&BackgroundQuestions::run, this);
    }
    wake_.notify_one();
    return true;
}

// Queued questions are dropped without a message. The threads are joined after the lock is
// released, because a worker needs the mutex to leave its wait.
void BackgroundQuestions::stop() {
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
        workers = std::move(workers_);
        workers_.clear();
        wake_.notify_all();
    }
    for (std::thread& worker : workers) worker.join();
}

// The results are cleared first, so a failure leaves an empty name and zero addresses. The login
// state is read anew for each question; a client that could not be opened stays null and is tried
// again next time.
void BackgroundQuestions::answer(std::unique_ptr<FileServerClient>& client, NWCONNINFOREQUEST* request) {
    request->objectName[0] = '\0';
    std::memset(request->networkNumber, 0, sizeof request->networkNumber);
    std::memset(request->nodeAddress, 0, sizeof request->nodeAddress);
    auto state = ReadLoginState(LoginStatePath());
    if (!state) {
        request->completionCode = NWNET_NO_CONNECTION_TO_SERVER;
        return;
    }
    if (!client) {
        std::string problem;
        auto config = ipx::LoadIpxConfig(&problem);
        int error = 0;
        if (config) client = FileServerClient::Open(*config, &error);
        // The same words as IPXInitialize's, so that the reason is written once.
        else kernel::ReportProblemOnce("IPX is not installed: " + problem);
        if (!client) {
            request->completionCode = NWNET_NO_RESPONSE;
            return;
        }
        client->setPatience(kBackgroundPatience);
        client->shareRoundTrip(roundTrip_);
    }
    Request question;
    question.function = Function::ConnectionInfo;
    question.connection = state->connection;
    question.key = state->key;
    question.target = request->connectionNumber;
    auto reply = client->ask(std::move(question), {state->server, state->network});
    if (!reply) {
        request->completionCode = NWNET_NO_RESPONSE;
        return;
    }
    if (reply->completion != Completion::Ok) {
        request->completionCode = NWNET_NO_SUCH_CONNECTION;
        return;
    }
    CopyName(reply->name, request->objectName);
    std::memcpy(request->networkNumber, reply->network.data(), 4);
    std::memcpy(request->nodeAddress, reply->node.data(), 6);
    request->completionCode = NWNET_SUCCESS;
}

void BackgroundQuestions::run() {
    std::unique_ptr<FileServerClient> client;
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        --idle_;
        if (stopping_) break;
        Question question = queue_.front();
        queue_.pop_front();
        lock.unlock();
        answer(client, question.request);
        lock.lock();
        // Checked again under the lock, which is held through PostMessage: once stop() has set the
        // flag, no further message goes out.
        if (stopping_) break;
        PostMessage(question.request->notifyWindow, question.request->notifyMessage, question.request->completionCode,
                    static_cast<LPARAM>(question.farAddress));
    }
    lock.unlock();
    client.reset();
}

}  // namespace dw::netware
