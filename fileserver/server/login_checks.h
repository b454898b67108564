// The costly part of a log-in (key agreement, unsealing, the password hash) on threads of their
// own, one per core, so that the server's loop goes on answering everything else meanwhile.
// Only requests that carried a fresh challenge get here.
//
// A log-in waits in one of three bounded queues, served in this order:
//   known      opened log-ins of an account from a workstation that holds or held a connection
//              of that account (remember()); at most one per workstation, the rest wait as
//              strangers; their account's refusal count does not hold them back;
//   unopened   requests not yet unsealed: opening is cheap and tells which queue is theirs;
//   strangers  every other opened log-in; a stranger whose account has reached its refusal
//              limit is refused at once, without the hash.
// A full queue drops its oldest entry, as a Dropped verdict that the server answers with nothing
// (the workstation's resent request may come in again). A flood of strangers therefore delays
// only strangers, and a known workstation's log-in waits for at most the checks under way.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/ipx/ipx_wire.h"
#include "platform/kernel/unique_fd.h"
#include "fileserver/server/accounts.h"
#include "fileserver/common/login_seal.h"
#include "fileserver/server/refusal_limits.h"
#include "platform/netware/fileserver_protocol.h"

namespace dw::fileserver {

inline constexpr size_t kMaxUnopenedLogins = 256;
inline constexpr size_t kMaxKnownLogins = 64;
inline constexpr size_t kMaxStrangerLogins = 32;
// Workstation and account pairs remembered as known; the least recently seen go first.
inline constexpr size_t kMaxKnownWorkstations = 16384;

struct LoginJob {
    netware::Request request;  // a log-in or a password change
    ipx::IpxPacket packet;
    std::shared_ptr<const AccountFile> accounts;
    PasswordPolicy policy;  // a password change's new password must meet it
};

struct LoginVerdict {
    // Changed and Rejected are a password change's: the old password was right and the new one
    // is hashed (newHash) or does not meet the policy. Drop: the request does not open. Dropped:
    // pushed out of a full queue unchecked.
    enum class Outcome { Drop, Dropped, Refused, Limited, Granted, Changed, Rejected };
    Outcome outcome = Outcome::Drop;
    LoginJob job;
    std::optional<SealKey> key;  // Refused, Limited, Granted: the key the answer is sealed with
    std::string accountName;     // Granted: as created; Refused, Limited: as asked
    uint32_t objectId = 0;
    // Refused: "no-such-account", "wrong-password" or "disabled"; Drop: "sender-differs" when
    // the sealed sender is not the datagram's, else empty (unreadable).
    const char* reason = "";
    std::string newHash;  // Changed
    bool known = false;   // checked as a known workstation's
};

class LoginChecks {
public:
    // `keys` and `accountLimits` must outlive this. `threads` 0: one per core.
    LoginChecks(const KeyPair& keys, RefusalLimits& accountLimits, unsigned threads = 0);
    ~LoginChecks();
    LoginChecks(const LoginChecks&) = delete;
    LoginChecks& operator=(const LoginChecks&) = delete;

    // Always taken; a full queue drops its oldest entry instead.
    void start(LoginJob job);
    // The verdicts ready so far, waiting up to timeoutMs for the first one.
    std::deque<LoginVerdict> finished(int timeoutMs = 0);
    // Readable while verdicts wait to be taken.
    int readyFd() const { return ready_.get(); }
    // The workstation at `node` holds a connection of `account` (named ignoring case).
    void remember(const ipx::NodeAddress& node, std::string_view account);
    bool known(const ipx::NodeAddress& node, std::string_view account);
    unsigned threads() const { return threadCount_; }

private:
    struct Opened;
    void run();
    std::unique_ptr<Opened> open(LoginJob job);
    LoginVerdict check(Opened& opened);
    void deliver(LoginVerdict verdict);  // under mutex_
    static std::string KnownKey(const ipx::NodeAddress& node, std::string_view account);

    const KeyPair& keys_;
    RefusalLimits& accountLimits_;
    kernel::UniqueFd ready_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<LoginJob> unopened_;
    std::deque<std::unique_ptr<Opened>> known_;
    std::deque<std::unique_ptr<Opened>> strangers_;
    std::deque<LoginVerdict> verdicts_;
    std::map<std::string, uint64_t> workstations_;  // KnownKey -> when last remembered
    std::map<uint64_t, std::string> workstationAges_;
    uint64_t remembered_ = 0;
    bool stopping_ = false;
    unsigned threadCount_ = 0;  // set before the threads start: they read it
    std::vector<std::thread> threads_;
};

}  // namespace dw::fileserver
