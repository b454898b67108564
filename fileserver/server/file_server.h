// The file server's answers: one received IPX packet in, at most one reply out. No sockets
// here; the server loop reads and sends.
//
// Questions: which server is NAME (answered only by the server of that name), a log-in
// challenge, log in, log out, is my connection alive, connection information, connection
// address, server name. Every question but the first three must carry a connection number, a
// counter not taken before for that connection and a MAC under the connection's session key,
// and come from that connection's node; the answer carries a MAC under the same key over the
// request's MAC and the answer. Anything else, and anything malformed, gets no answer at all.
//
// A log-in's sealed credentials name the workstation's network and node: one that arrives from
// another sender (a relay) is dropped unanswered.
//
// A log-in must carry a challenge this server gave the same node in the last 30 s and has not
// seen used (LoginChallenges: a MAC, no table); only then does its costly part run, on the
// log-in threads (LoginChecks: known workstations first), and its answer comes from
// finishLogins(). A node with 5 refused log-ins in the last minute, or an account with 10 when
// asked from a workstation that never held a connection of it, is refused without that work. A
// request that does not open counts against nobody: a forged sender cannot lock a workstation
// out with garbage.
//
// Connections end when their workstation logs out, when an admin clears them, when their
// account is removed, disabled or given a new password (setAccounts), and when they were not
// used for longer than the idle limit (setIdleLimit; ConnectionExpired). An ended connection
// that asks again with its own key from its node is told so (Completion::ConnectionCleared or
// ConnectionExpired), for the last kMaxClearedKept ended ones.
//
// A workstation node holds one connection, whatever network number it claims, and one account
// at most half the table (rounded up), so that no account fills it.
//
// A user's own password change (ChangePassword) is checked as a log-in is, with its old
// password; the new hash is written to the accounts file under its lock, and the account's
// connections at other workstations end.
//
// A workstation that knows an earlier key of this server asks whether that key vouches for
// today's (KeyEndorsement): the answer seals today's public key for the workstation's one-time
// key with the earlier key pair, which only the holder of that earlier private key can do.
// Every log-in, refusal, log-out, limit and clearing is a line
// of the event log.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/ipx/ipx_wire.h"
#include "fileserver/server/accounts.h"
#include "fileserver/server/connection_table.h"
#include "fileserver/server/event_log.h"
#include "fileserver/server/login_challenges.h"
#include "fileserver/server/login_checks.h"
#include "fileserver/common/login_seal.h"
#include "fileserver/server/refusal_limits.h"
#include "platform/netware/fileserver_protocol.h"

namespace dw::fileserver {

struct Outgoing {
    IPXHeader header{};  // destination fields and source socket; the transport fills the rest
    std::vector<uint8_t> data;
    ipx::UdpEndpoint to;
};

// Fills the buffer with unpredictable bytes; false when it cannot.
using RandomSource = std::function<bool(std::span<uint8_t>)>;
bool SystemRandom(std::span<uint8_t> bytes);

inline constexpr std::chrono::seconds kChallengeLifetime{30};
inline constexpr size_t kNodeRefusalLimit = 5;
inline constexpr size_t kAccountRefusalLimit = 10;
inline constexpr std::chrono::seconds kRefusalWindow{60};
inline constexpr size_t kMaxClearedKept = 1024;
inline constexpr std::chrono::seconds kDefaultIdleLimit{7 * 24 * 3600};

class FileServer {
public:
    // `loginThreads` 0: one per core.
    FileServer(std::string name, KeyPair keys, size_t capacity = kDefaultConnectionCapacity,
               RandomSource random = SystemRandom, unsigned loginThreads = 0);
    FileServer(const FileServer&) = delete;
    FileServer& operator=(const FileServer&) = delete;

    // Takes a new reading of the accounts file and ends the connections whose account is gone,
    // disabled, or has another password than in the reading before.
    void setAccounts(AccountFile accounts);
    const AccountFile& accounts() const { return *accounts_; }
    // Where a user's own password change is written, and the rules its new password must meet.
    // Without a file, password changes are refused.
    void setAccountsFile(std::string path) { accountsPath_ = std::move(path); }
    void setPasswordPolicy(PasswordPolicy policy) { policy_ = policy; }
    // The server's earlier keys, which vouch for today's key to workstations that know one of
    // them (KeyEndorsement).
    void setEarlierKeys(std::vector<KeyPair> keys) { earlierKeys_ = std::move(keys); }
    // Connections not used for longer than `limit` are cleared (checked as requests come, at
    // most every limit/4 and at least every minute).
    void setIdleLimit(std::chrono::seconds limit) { idleLimit_ = limit; }
    // Clears the connections whose last use is older than the idle limit at `now`; how many.
    size_t expireIdle(std::time_t now);
    // Ends one connection (an admin's request); false when there is none of that number.
    bool clearConnection(uint32_t number, const std::string& reason);
    // Ends every connection of an account (named ignoring case); how many there were.
    size_t clearAccount(const std::string& account, const std::string& reason);
    EventLog& events() { return events_; }
    std::optional<Outgoing> handle(const ipx::IpxPacket& packet);
    // The answers of log-ins whose checks have finished, waiting up to timeoutMs for one.
    std::vector<Outgoing> finishLogins(int timeoutMs = 0);
    // Readable while finished log-ins wait for finishLogins().
    int loginsReadyFd() const { return checks_->readyFd(); }
    // Takes the workstations of the connections in the table as known to their accounts (the
    // table read at start); log-ins granted later are remembered as they are made.
    void rememberWorkstations();

    // Whether the connection table changed since the last call.
    bool takeChanged() { return std::exchange(changed_, false); }
    // Whether a connection made a request since the last call (its last use changed).
    bool takeUsed() { return std::exchange(used_, false); }
    // The accounts' last log-ins (by name as created), and whether they changed since the last
    // call of takeLoginsChanged.
    std::map<std::string, std::time_t>& lastLogins() { return lastLogins_; }
    bool takeLoginsChanged() { return std::exchange(loginsChanged_, false); }

    const std::string& name() const { return name_; }
    const KeyPair& keys() const { return *keys_; }
    ConnectionTable& connections() { return connections_; }
    const ConnectionTable& connections() const { return connections_; }

private:
    struct AnsweredLogin {
        netware::PublicKey clientKey;
        ipx::NodeAddress node;
        Outgoing answer;
    };

    std::optional<netware::Reply> answer(netware::Request& request, const ipx::IpxPacket& packet);
    std::optional<netware::Reply> challenge(const ipx::IpxPacket& packet);
    std::optional<netware::Reply> endorse(const netware::Request& request) const;
    std::optional<Outgoing> login(const netware::Request& request, const ipx::IpxPacket& packet);
    std::optional<Outgoing> finish(LoginVerdict verdict);
    std::optional<Outgoing> changePassword(const LoginVerdict& verdict);
    static Outgoing Answer(const ipx::IpxPacket& packet, netware::Reply reply, const netware::Request& request);
    void end(const Connection& connection, const std::string& reason,
             netware::Completion told = netware::Completion::ConnectionCleared);
    // How an ended connection asking again with a right MAC from its node is told: nullopt when
    // it is not one of those kept.
    std::optional<netware::Completion> wasCleared(const netware::Request& request, const ipx::IpxPacket& packet,
                                                  netware::SessionKey* key) const;
    void expireWhenDue();

    struct Cleared {
        uint32_t number;
        netware::SessionKey key;
        ipx::NodeAddress node;
        netware::Completion told;
    };

    std::string name_;
    std::unique_ptr<KeyPair> keys_;
    ConnectionTable connections_;
    std::shared_ptr<const AccountFile> accounts_ = std::make_shared<const AccountFile>();
    std::string accountsPath_;
    std::vector<KeyPair> earlierKeys_;
    PasswordPolicy policy_;
    RandomSource random_;
    RefusalLimits nodeLimits_{kNodeRefusalLimit, kRefusalWindow};
    RefusalLimits accountLimits_{kAccountRefusalLimit, kRefusalWindow};
    std::unique_ptr<LoginChallenges> challenges_;  // none when no secret could be made
    std::vector<netware::PublicKey> inProgress_;   // client keys of log-ins being checked
    std::deque<AnsweredLogin> answered_;           // a log-in sent again gets the same answer
    bool changed_ = false;
    bool used_ = false;
    std::deque<Cleared> cleared_;
    std::chrono::seconds idleLimit_ = kDefaultIdleLimit;
    std::chrono::steady_clock::time_point nextExpiry_{};
    std::map<std::string, std::time_t> lastLogins_;
    bool loginsChanged_ = false;
    EventLog events_;
    std::unique_ptr<LoginChecks> checks_;  // last: its thread uses the members above
};

}  // namespace dw::fileserver
