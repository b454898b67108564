#include "platform/netware/internal/background_questions.h"

#include <cstring>

#include "platform/kernel/regular_file.h"
#include "platform/netware/internal/shell_names.h"
#include "platform/netware/login_state.h"
#include "win16/kernel.h"
#include "win16/user.h"
#include "port_additions.h"

namespace dw::netware {

bool BackgroundQuestions::post(NWCONNINFOREQUEST* request) {
    std::lock_guard lock(mutex_);
    if (queue_.size() >= kMaxQueuedQuestions) return false;
    if (!thread_.joinable()) {
        stopping_ = false;
        thread_ = std::thread(&BackgroundQuestions::run, this);
    }
    queue_.push_back({request, FarAddress(request)});
    wake_.notify_one();
    return true;
}

void BackgroundQuestions::stop() {
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
        thread = std::move(thread_);
        wake_.notify_all();
    }
    if (thread.joinable()) thread.join();
}

bool BackgroundQuestions::answer(NWCONNINFOREQUEST* request) {
    request->objectName[0] = '\0';
    std::memset(request->networkNumber, 0, sizeof request->networkNumber);
    std::memset(request->nodeAddress, 0, sizeof request->nodeAddress);
    auto state = ReadLoginState(LoginStatePath());
    if (!state) {
        request->completionCode = NWNET_NO_CONNECTION_TO_SERVER;
        return true;
    }
    if (!client_) {
        std::string problem;
        auto config = ipx::LoadIpxConfig(&problem);
        int error = 0;
        if (config) client_ = FileServerClient::Open(*config, &error);
        // The same words as IPXInitialize's, so that the reason is written once.
        else kernel::ReportProblemOnce("IPX is not installed: " + problem);
        if (!client_) {
            request->completionCode = NWNET_NO_RESPONSE;
            return false;
        }
    }
    Request question;
    question.function = Function::ConnectionInfo;
    question.connection = state->connection;
    question.key = state->key;
    question.target = request->connectionNumber;
    auto reply = client_->ask(std::move(question), {state->server, state->network});
    if (!reply) {
        request->completionCode = NWNET_NO_RESPONSE;
        return false;
    }
    if (reply->completion != Completion::Ok) {
        request->completionCode = NWNET_NO_SUCH_CONNECTION;
        return true;
    }
    CopyName(reply->name, request->objectName);
    std::memcpy(request->networkNumber, reply->network.data(), 4);
    std::memcpy(request->nodeAddress, reply->node.data(), 6);
    request->completionCode = NWNET_SUCCESS;
    return true;
}

void BackgroundQuestions::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_) break;
        Question question = queue_.front();
        queue_.pop_front();
        lock.unlock();
        const bool answered = answer(question.request);
        lock.lock();
        if (stopping_) break;
        PostMessage(question.request->notifyWindow, question.request->notifyMessage, question.request->completionCode,
                    static_cast<LPARAM>(question.farAddress));
        // A server that let one question go unanswered would let the ones waiting behind it go
        // too: they are answered "no response" at once rather than 750 ms each, so that the
        // queue never holds answers back for minutes.
        if (!answered) {
            for (const Question& waiting : queue_) {
                waiting.request->completionCode = NWNET_NO_RESPONSE;
                PostMessage(waiting.request->notifyWindow, waiting.request->notifyMessage, NWNET_NO_RESPONSE,
                            static_cast<LPARAM>(waiting.farAddress));
            }
            queue_.clear();
        }
    }
    client_.reset();
}

}  // namespace dw::netware
