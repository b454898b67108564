#include "fileserver/server/login_checks.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <chrono>

namespace dw::fileserver {

namespace {

template <typename Bytes>
void Wipe(Bytes& bytes) {
    volatile char* p = reinterpret_cast<volatile char*>(bytes.data());
    for (size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
}

std::string UpperName(std::string_view name) {
    std::string upper(name);
    for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    return upper;
}

}  // namespace

LoginChecks::LoginChecks(const KeyPair& keys, RefusalLimits& accountLimits)
    : keys_(keys), accountLimits_(accountLimits), ready_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    thread_ = std::thread(&LoginChecks::run, this);
}

LoginChecks::~LoginChecks() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

bool LoginChecks::start(LoginJob job) {
    std::lock_guard lock(mutex_);
    if (jobs_.size() >= kMaxQueuedLogins) return false;
    jobs_.push_back(std::move(job));
    wake_.notify_one();
    return true;
}

std::deque<LoginVerdict> LoginChecks::finished(int timeoutMs) {
    std::unique_lock lock(mutex_);
    if (timeoutMs > 0) done_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !verdicts_.empty(); });
    uint64_t count = 0;
    [[maybe_unused]] ssize_t got = ::read(ready_.get(), &count, sizeof count);
    return std::exchange(verdicts_, {});
}

LoginVerdict LoginChecks::check(LoginJob job) {
    LoginVerdict verdict;
    const netware::Request& request = job.request;
    const bool change = request.function == netware::Function::ChangePassword;
    auto key = keys_.agree(request.clientKey, true);
    auto plain = key ? Unseal(*key, SealDirection::ToServer, request.sealed, request.challenge) : std::nullopt;
    // A log-in's credentials, or a password change's (its old password checked as a log-in's).
    std::optional<netware::Credentials> credentials;
    std::string newPassword;
    if (plain && change) {
        if (auto decoded = netware::DecodePasswordChange(*plain)) {
            credentials = netware::Credentials{decoded->network, decoded->node, decoded->name, decoded->oldPassword};
            newPassword = decoded->newPassword;
            Wipe(decoded->oldPassword);
            Wipe(decoded->newPassword);
        }
    } else if (plain) {
        credentials = netware::DecodeCredentials(*plain);
    }
    if (plain) Wipe(*plain);
    verdict.job = std::move(job);
    if (!credentials) return verdict;
    if (!SealedBySender(*credentials, verdict.job.packet)) {
        // Passed on by another sender than the workstation that sealed it: a relay.
        Wipe(credentials->password);
        Wipe(newPassword);
        verdict.reason = "sender-differs";
        return verdict;
    }

    verdict.key = key;
    verdict.accountName = credentials->name;
    const std::string account = UpperName(credentials->name);
    if (!accountLimits_.allowed(account)) {
        verdict.outcome = LoginVerdict::Outcome::Limited;
    } else {
        const Account* found = verdict.job.accounts ? verdict.job.accounts->find(credentials->name) : nullptr;
        if (CheckPassword(found, credentials->password)) {
            verdict.outcome = LoginVerdict::Outcome::Granted;
            verdict.accountName = found->name;
            verdict.objectId = found->objectId;
            accountLimits_.clear(account);
            if (change && PasswordProblem(verdict.job.policy, newPassword)) {
                verdict.outcome = LoginVerdict::Outcome::Rejected;
            } else if (change) {
                auto hash = HashPassword(newPassword);
                verdict.outcome = hash ? LoginVerdict::Outcome::Changed : LoginVerdict::Outcome::Drop;
                verdict.newHash = hash.value_or("");
            }
        } else {
            verdict.outcome = LoginVerdict::Outcome::Refused;
            verdict.reason = !found ? "no-such-account" : found->disabled() ? "disabled" : "wrong-password";
            accountLimits_.refused(account);
        }
    }
    Wipe(credentials->password);
    Wipe(newPassword);
    return verdict;
}

void LoginChecks::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;
        LoginJob job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        LoginVerdict verdict = check(std::move(job));
        lock.lock();
        verdicts_.push_back(std::move(verdict));
        uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(ready_.get(), &one, sizeof one);
        done_.notify_all();
    }
}

}  // namespace dw::fileserver
