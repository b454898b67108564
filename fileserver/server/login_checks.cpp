/*
 * Runs the costly part of log-ins and password changes on worker threads. start() queues a job; a
 * worker unseals it with open(), sorts it into the queue of known workstations or of strangers,
 * and a worker later hashes its password in check(). The result goes through deliver() to
 * finished(), which the caller polls or waits on by the event descriptor. Queues, verdicts and
 * remembered workstations are shared under mutex_, which the workers release while they unseal or
 * hash.
 */
#include "fileserver/server/login_checks.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace dw::fileserver {

namespace {

// Writes through a volatile pointer, since the compiler may drop plain writes to a buffer that is
// about to be freed.
template <typename Bytes>
void Wipe(Bytes& bytes) {
    volatile char* p = reinterpret_cast<volatile char*>(bytes.data());
    for (size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
}

// Changes ASCII letters only ('a' 97 becomes 'A' 65). Remembered workstations and account refusals
// are both keyed by this form, so "bob" and "Bob" count as one account.
std::string UpperName(std::string_view name) {
    std::string upper(name);
    for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    return upper;
}

}  // namespace

// An unsealed log-in waiting for its hash. Held by pointer only, so that its passwords are
// never left behind in a moved-from string; wiped when it ends.
struct LoginChecks::Opened {
    LoginJob job;
    SealKey key{};
    // Stays empty when the request could not be opened; run() decides by that.
    std::string name;  // as asked
    std::string password;
    std::string newPassword;  // a password change's
    bool known = false;
    const char* dropReason = "";  // why it was not opened: "sender-differs", else unreadable
    Opened() = default;
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
    ~Opened() {
        Wipe(password);
        Wipe(newPassword);
        Wipe(key);
    }
};

LoginChecks::LoginChecks(const KeyPair& keys, RefusalLimits& accountLimits, unsigned threads)
    : keys_(keys), accountLimits_(accountLimits), ready_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // hardware_concurrency() may return 0, which the clamp makes 1; 128 cores give 64 threads. Set
    // before the first thread starts, because run() reads it.
    threadCount_ = threads != 0 ? threads : std::clamp(std::thread::hardware_concurrency(), 1u, 64u);
    for (unsigned i = 0; i < threadCount_; ++i) threads_.emplace_back(&LoginChecks::run, this);
}

LoginChecks::~LoginChecks() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so that a worker between testing its wait condition and falling
        // asleep cannot miss the wake-up. Jobs still queued end without a verdict; a check already
        // running is finished before join() returns.
        stopping_ = true;
        unopened_.clear();
        known_.clear();
        strangers_.clear();
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

// The caller must hold mutex_. The write makes the descriptor readable for a server loop that
// polls, the notify wakes a finished() that waits.
void LoginChecks::deliver(LoginVerdict verdict) {
    verdicts_.push_back(std::move(verdict));
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(ready_.get(), &one, sizeof one);
    done_.notify_all();
}

void LoginChecks::start(LoginJob job) {
    std::lock_guard lock(mutex_);
    unopened_.push_back(std::move(job));
    // The newest job stays and the oldest gives way; its verdict carries the job back, so the
    // caller can still act on that request.
    if (unopened_.size() > kMaxUnopenedLogins) {
        LoginVerdict dropped;
        dropped.outcome = LoginVerdict::Outcome::Dropped;
        dropped.job = std::move(unopened_.front());
        unopened_.pop_front();
        deliver(std::move(dropped));
    }
    wake_.notify_one();
}

std::deque<LoginVerdict> LoginChecks::finished(int timeoutMs) {
    std::unique_lock lock(mutex_);
    if (timeoutMs > 0) done_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !verdicts_.empty(); });
    uint64_t count = 0;
    // Sets the event counter back to zero under the same lock that empties verdicts_, so the
    // descriptor is not left readable with nothing to fetch. The descriptor is non-blocking: with
    // no verdicts the read fails at once.
    [[maybe_unused]] ssize_t got = ::read(ready_.get(), &count, sizeof count);
    return std::exchange(verdicts_, {});
}

std::string LoginChecks::KnownKey(const ipx::NodeAddress& node, std::string_view account) {
    return std::string(node.begin(), node.end()) + UpperName(account);
}

void LoginChecks::remember(const ipx::NodeAddress& node, std::string_view account) {
    std::lock_guard lock(mutex_);
    const std::string key = KnownKey(node, account);
    auto [it, added] = workstations_.try_emplace(key, 0);
    // workstations_ holds each key's age number and workstationAges_ leads from that number back
    // to the key. A pair remembered again moves from, say, 3 to 8, and its old entry must go, or
    // the eviction below would remove a key still in fresh use.
    if (!added) workstationAges_.erase(it->second);
    it->second = ++remembered_;
    workstationAges_.emplace(it->second, key);
    if (workstations_.size() > kMaxKnownWorkstations) {
        workstations_.erase(workstationAges_.begin()->second);
        workstationAges_.erase(workstationAges_.begin());
    }
}

bool LoginChecks::known(const ipx::NodeAddress& node, std::string_view account) {
    std::lock_guard lock(mutex_);
    return workstations_.count(KnownKey(node, account)) != 0;
}

// Runs without the lock and never returns null. Name, password and key are filled in only when the
// credentials decode and match the packet's sender.
std::unique_ptr<LoginChecks::Opened> LoginChecks::open(LoginJob job) {
    auto opened = std::make_unique<Opened>();
    opened->job = std::move(job);
    const netware::Request& request = opened->job.request;
    auto key = keys_.agree(request.clientKey, true);
    auto plain = key ? Unseal(*key, SealDirection::ToServer, request.sealed, request.challenge) : std::nullopt;
    if (!plain) return opened;
    // A log-in's credentials, or a password change's (its old password checked as a log-in's).
    std::optional<netware::Credentials> credentials;
    if (request.function == netware::Function::ChangePassword) {
        if (auto decoded = netware::DecodePasswordChange(*plain)) {
            // Given the form of log-in credentials, a password change passes through the same
            // sender test and copying below.
            credentials = netware::Credentials{decoded->network, decoded->node, decoded->name, decoded->oldPassword};
            opened->newPassword = decoded->newPassword;
            Wipe(decoded->oldPassword);
            Wipe(decoded->newPassword);
        }
    } else {
        credentials = netware::DecodeCredentials(*plain);
    }
    Wipe(*plain);
    if (credentials && !SealedBySender(*credentials, opened->job.packet)) {
        // Passed on by another sender than the workstation that sealed it: a relay.
        opened->dropReason = "sender-differs";
    } else if (credentials) {
        opened->name = credentials->name;
        opened->password = credentials->password;
        opened->key = *key;
    }
    if (credentials) Wipe(credentials->password);
    // The new password was copied before the sender test, so a request that failed it must lose
    // that copy here.
    if (opened->name.empty()) Wipe(opened->newPassword);
    Wipe(*key);
    return opened;
}

LoginVerdict LoginChecks::check(Opened& opened) {
    LoginVerdict verdict;
    verdict.key = opened.key;
    verdict.accountName = opened.name;
    verdict.known = opened.known;
    const bool change = opened.job.request.function == netware::Function::ChangePassword;
    const std::string account = UpperName(opened.name);
    const Account* found = opened.job.accounts ? opened.job.accounts->find(opened.name) : nullptr;
    // The granted branch dereferences found, so CheckPassword must return false for a null
    // account.
    if (CheckPassword(found, opened.password)) {
        verdict.outcome = LoginVerdict::Outcome::Granted;
        verdict.accountName = found->name;
        verdict.objectId = found->objectId;
        // The right old password clears the count even if the new password is then rejected by the
        // policy.
        accountLimits_.clear(account);
        if (change && PasswordProblem(opened.job.policy, opened.newPassword)) {
            verdict.outcome = LoginVerdict::Outcome::Rejected;
        } else if (change) {
            auto hash = HashPassword(opened.newPassword);
            verdict.outcome = hash ? LoginVerdict::Outcome::Changed : LoginVerdict::Outcome::Drop;
            verdict.newHash = hash.value_or("");
        }
    } else {
        verdict.outcome = LoginVerdict::Outcome::Refused;
        verdict.reason = !found ? "no-such-account" : found->disabled() ? "disabled" : "wrong-password";
        accountLimits_.refused(account);
    }
    // Moved last: the accounts, the policy and the function are read from the job above.
    verdict.job = std::move(opened.job);
    return verdict;
}

namespace {

// Under a flood of strangers (more waiting than there are threads) their checks run at a lower
// priority, so that the server's loop and known workstations' checks come first even with every
// core hashing; otherwise every check runs at the server's own priority, so that a busy machine
// does not make an ordinary log-in slower. Lowering and restoring a thread's own priority within
// the process's needs no privilege; when it fails the check runs as it is.
constexpr int kFloodNice = 10;

void SetThreadNice(int nice, int* current) {
    if (nice == *current) return;
    // On Linux a thread id here changes that one thread. *current follows only on success, so a
    // failed change is tried again at the next check.
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice) == 0) *current = nice;
}

}  // namespace

void LoginChecks::run() {
    const int ownNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    int nice = ownNice;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !known_.empty() || !unopened_.empty() || !strangers_.empty(); });
        if (stopping_) return;
        // Known log-ins are hashed before anything else is opened, and opening comes before
        // strangers, so that a known workstation is found without waiting behind their hashes.
        if (!unopened_.empty() && known_.empty()) {
            LoginJob job = std::move(unopened_.front());
            unopened_.pop_front();
            lock.unlock();
            std::unique_ptr<Opened> opened = open(std::move(job));
            lock.lock();
            if (opened->name.empty()) {
                LoginVerdict unreadable;
                unreadable.reason = opened->dropReason;
                unreadable.job = std::move(opened->job);
                deliver(std::move(unreadable));
                continue;
            }
            const ipx::NodeAddress node = opened->job.packet.sourceNode();
            // A node with a log-in already in known_ is treated as a stranger for its next one, so
            // it cannot fill that queue.
            const bool queuedFromNode = std::any_of(known_.begin(), known_.end(), [&](const auto& waiting) {
                return waiting->job.packet.sourceNode() == node;
            });
            // Looks in workstations_ directly: known() would lock mutex_, which this thread
            // already holds.
            opened->known = !queuedFromNode && workstations_.count(KnownKey(node, opened->name)) != 0;
            if (opened->known) {
                known_.push_back(std::move(opened));
                if (known_.size() > kMaxKnownLogins) {
                    // The oldest known log-in is not lost but joins the strangers' queue at its
                    // end, where the limit below applies to it too.
                    strangers_.push_back(std::move(known_.front()));
                    strangers_.back()->known = false;
                    known_.pop_front();
                }
            } else if (!accountLimits_.allowed(UpperName(opened->name))) {
                // A stranger asking for an account under attack is refused without the hash.
                LoginVerdict limited;
                limited.outcome = LoginVerdict::Outcome::Limited;
                limited.key = opened->key;
                limited.accountName = opened->name;
                limited.job = std::move(opened->job);
                deliver(std::move(limited));
                continue;
            } else {
                strangers_.push_back(std::move(opened));
            }
            if (strangers_.size() > kMaxStrangerLogins) {
                LoginVerdict dropped;
                dropped.outcome = LoginVerdict::Outcome::Dropped;
                dropped.accountName = strangers_.front()->name;
                dropped.job = std::move(strangers_.front()->job);
                strangers_.pop_front();
                deliver(std::move(dropped));
            }
            wake_.notify_one();
            continue;
        }
        // Counted before the job is taken: with 4 threads, 5 waiting strangers are a flood and 4
        // are not.
        const bool flood = known_.empty() && strangers_.size() > threadCount_;
        auto& queue = known_.empty() ? strangers_ : known_;
        std::unique_ptr<Opened> opened = std::move(queue.front());
        queue.pop_front();
        lock.unlock();
        // A server already running at nice 15 stays at 15, since going to 10 would raise its
        // priority.
        SetThreadNice(flood ? std::max(ownNice, kFloodNice) : ownNice, &nice);
        LoginVerdict verdict = check(*opened);
        // Wipes the passwords and frees the entry before the lock is taken again.
        opened.reset();
        lock.lock();
        deliver(std::move(verdict));
    }
}

}  // namespace dw::fileserver
