// Log-in challenges that cost the server no table of their own.
//
// A challenge is 16 bytes: the low 32 bits of the moment it was issued (microseconds since this
// server started, high-low), then the first 12 bytes of HMAC-SHA-256, under a secret only this
// running server knows, of the node it was given to and the whole 64-bit moment. Issuing one
// writes nothing down. A log-in's challenge is good when the MAC matches its sender's node, it
// is younger than the lifetime, and it has not been spent: the only record kept is of spent
// challenges younger than the lifetime, a set of moments (every moment is issued once: they go
// up by at least one microsecond), at most kMaxSpentChallenges of them. When that record is
// full its oldest entry goes and every challenge of that moment or earlier counts as spent, so
// the record can never be forgotten into a replay.
//
// The 32 bits on the wire wrap after 71 minutes; the full moment is taken as the latest one with
// those low bits, and the MAC covers all 64, so an old challenge met again after a wrap does not
// match. The secret is made anew at every start: a restart only costs the challenges out then.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <set>

#include "platform/ipx/ipx_wire.h"
#include "platform/netware/fileserver_protocol.h"

namespace dw::fileserver {

inline constexpr size_t kMaxSpentChallenges = 1 << 16;

class LoginChallenges {
public:
    using Clock = std::chrono::steady_clock;
    using Secret = std::array<uint8_t, 32>;

    LoginChallenges(const Secret& secret, std::chrono::seconds lifetime, Clock::time_point start = Clock::now());
    ~LoginChallenges();
    LoginChallenges(const LoginChallenges&) = delete;
    LoginChallenges& operator=(const LoginChallenges&) = delete;

    netware::Challenge issue(const ipx::NodeAddress& node, Clock::time_point now = Clock::now());
    // Whether `challenge` is one this server gave `node`, still young and not spent; it is
    // spent by this call when it is.
    bool spend(const netware::Challenge& challenge, const ipx::NodeAddress& node, Clock::time_point now = Clock::now());
    // Makes a spent challenge good again (a log-in the server dropped unchecked, so that the
    // workstation's resent request can come in again).
    void unspend(const netware::Challenge& challenge);
    size_t spentCount() const { return spent_.size(); }

private:
    using Mac = std::array<uint8_t, 12>;
    Mac mac(const ipx::NodeAddress& node, uint64_t moment) const;
    uint64_t momentOf(Clock::time_point now) const;
    uint64_t fullMoment(const netware::Challenge& challenge) const;

    Secret secret_;
    uint64_t lifetime_;  // microseconds
    Clock::time_point start_;
    uint64_t lastIssued_ = 0;  // 0: none yet
    uint64_t floor_ = 0;       // moments up to this one count as spent
    std::set<uint64_t> spent_;
};

}  // namespace dw::fileserver
