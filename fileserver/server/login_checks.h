// The costly part of a log-in (key agreement, unsealing, the password hash) on a thread of its
// own, so that the server's loop goes on answering everything else meanwhile. Only requests that
// carried a fresh challenge get here, at most kMaxQueuedLogins at a time.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/ipx/ipx_wire.h"
#include "platform/kernel/unique_fd.h"
#include "fileserver/server/accounts.h"
#include "fileserver/common/login_seal.h"
#include "fileserver/server/refusal_limits.h"
#include "platform/netware/fileserver_protocol.h"

namespace dw::fileserver {

inline constexpr size_t kMaxQueuedLogins = 16;

struct LoginJob {
    netware::Request request;  // a log-in or a password change
    ipx::IpxPacket packet;
    std::shared_ptr<const AccountFile> accounts;
    PasswordPolicy policy;  // a password change's new password must meet it
};

struct LoginVerdict {
    // Changed and Rejected are a password change's: the old password was right and the new one
    // is hashed (newHash) or does not meet the policy.
    enum class Outcome { Drop, Refused, Limited, Granted, Changed, Rejected };
    Outcome outcome = Outcome::Drop;
    LoginJob job;
    std::optional<SealKey> key;  // Refused, Limited, Granted: the key the answer is sealed with
    std::string accountName;     // Granted: as created; Refused, Limited: as asked
    uint32_t objectId = 0;
    // Refused: "no-such-account", "wrong-password" or "disabled"; Drop: "sender-differs" when
    // the sealed sender is not the datagram's, else empty (unreadable).
    const char* reason = "";
    std::string newHash;  // Changed
};

class LoginChecks {
public:
    // `keys` and `accountLimits` must outlive this.
    LoginChecks(const KeyPair& keys, RefusalLimits& accountLimits);
    ~LoginChecks();
    LoginChecks(const LoginChecks&) = delete;
    LoginChecks& operator=(const LoginChecks&) = delete;

    // false when kMaxQueuedLogins wait already.
    bool start(LoginJob job);
    // The verdicts ready so far, waiting up to timeoutMs for the first one.
    std::deque<LoginVerdict> finished(int timeoutMs = 0);
    // Readable while verdicts wait to be taken.
    int readyFd() const { return ready_.get(); }

private:
    void run();
    LoginVerdict check(LoginJob job);

    const KeyPair& keys_;
    RefusalLimits& accountLimits_;
    kernel::UniqueFd ready_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<LoginJob> jobs_;
    std::deque<LoginVerdict> verdicts_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace dw::fileserver
