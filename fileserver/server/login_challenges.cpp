/*
 * Makes challenges and checks them again from their own bytes. issue() turns the clock into a
 * moment, binds it to the node with mac() and sends the moment's low half with the MAC; spend()
 * widens that half against lastIssued_, recomputes the MAC and puts the moment into spent_, from
 * which unspend() takes it out. These calls share lastIssued_, floor_ and spent_ without a lock,
 * so callers must not run them at the same time.
 */
#include "fileserver/server/login_challenges.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstring>

namespace dw::fileserver {

LoginChallenges::LoginChallenges(const Secret& secret, std::chrono::seconds lifetime, Clock::time_point start)
    : secret_(secret),
      lifetime_(static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(lifetime).count())),
      start_(start) {}

LoginChallenges::~LoginChallenges() { OPENSSL_cleanse(secret_.data(), secret_.size()); }

uint64_t LoginChallenges::momentOf(Clock::time_point now) const {
    // From 1: no moment is 0, the floor's "nothing spent yet".
    if (now <= start_) return 1;
    return 1 + static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now - start_).count());
}

LoginChallenges::Mac LoginChallenges::mac(const ipx::NodeAddress& node, uint64_t moment) const {
    std::array<uint8_t, 6 + 8> message{};
    std::memcpy(message.data(), node.data(), 6);
    for (int i = 0; i < 8; ++i) message[6 + i] = static_cast<uint8_t>(moment >> (56 - 8 * i));
    std::array<uint8_t, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    Mac out{};
    if (HMAC(EVP_sha256(), secret_.data(), static_cast<int>(secret_.size()), message.data(), message.size(),
             digest.data(), &length) &&
        length >= out.size()) {
        std::memcpy(out.data(), digest.data(), out.size());
    } else {
        // Without a MAC no challenge matches: log-ins are refused rather than let through.
        out.fill(0xFF);
        out[0] ^= static_cast<uint8_t>(moment);
    }
    return out;
}

netware::Challenge LoginChallenges::issue(const ipx::NodeAddress& node, Clock::time_point now) {
    // Strictly increasing: each moment names one challenge, so the spent record is of moments.
    uint64_t moment = momentOf(now);
    // Two calls within one microsecond read the same moment: after 2501 the second takes 2502, so
    // moments can run slightly ahead of the clock.
    if (moment <= lastIssued_) moment = lastIssued_ + 1;
    lastIssued_ = moment;
    netware::Challenge challenge{};
    for (int i = 0; i < 4; ++i) challenge[i] = static_cast<uint8_t>(moment >> (24 - 8 * i));
    const Mac tag = mac(node, moment);
    std::memcpy(challenge.data() + 4, tag.data(), tag.size());
    return challenge;
}

uint64_t LoginChallenges::fullMoment(const netware::Challenge& challenge) const {
    const uint32_t low = static_cast<uint32_t>(challenge[0]) << 24 | static_cast<uint32_t>(challenge[1]) << 16 |
                         static_cast<uint32_t>(challenge[2]) << 8 | challenge[3];
    // The latest moment with those low bits not after the last one issued.
    const uint32_t back = static_cast<uint32_t>(lastIssued_) - low;
    // With lastIssued_ 0x100000005 and low 0xFFFFFFFF, back wraps to 6 and the moment is
    // 0xFFFFFFFF. With lastIssued_ 5 and low 9, back is larger than 5: no such moment was issued.
    return back > lastIssued_ ? UINT64_MAX : lastIssued_ - back;
}

bool LoginChallenges::spend(const netware::Challenge& challenge, const ipx::NodeAddress& node, Clock::time_point now) {
    if (lastIssued_ == 0) return false;
    const uint64_t moment = fullMoment(challenge);
    if (moment == UINT64_MAX) return false;
    const uint64_t current = momentOf(now);
    // A moment ahead of the clock counts as new; without the first test the unsigned difference
    // would wrap and refuse it. An age equal to the lifetime is already too old.
    if (moment < current && current - moment >= lifetime_) return false;
    const Mac expected = mac(node, moment);
    // The record is changed only after this test, so a challenge with a wrong MAC takes no place
    // in it.
    if (CRYPTO_memcmp(expected.data(), challenge.data() + 4, expected.size()) != 0) return false;
    if (moment <= floor_) return false;
    // Moments past the lifetime fail on age; they need no record.
    while (!spent_.empty() && *spent_.begin() < current && current - *spent_.begin() >= lifetime_) {
        spent_.erase(spent_.begin());
    }
    if (!spent_.insert(moment).second) return false;
    if (spent_.size() > kMaxSpentChallenges) {
        floor_ = std::max(floor_, *spent_.begin());
        spent_.erase(spent_.begin());
        // The moment just added may itself have been the oldest; it is then the floor and is
        // refused.
        if (moment <= floor_) return false;
    }
    return true;
}

void LoginChallenges::unspend(const netware::Challenge& challenge) { spent_.erase(fullMoment(challenge)); }

}  // namespace dw::fileserver
