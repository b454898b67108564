// The server's log-in challenges: good once, for the node they were given to, within their
// lifetime; nothing but a MAC and a short record of spent ones.
#include <gtest/gtest.h>

#include <functional>

#include "fileserver/server/login_challenges.h"

namespace {

using dw::fileserver::LoginChallenges;
using Clock = LoginChallenges::Clock;
using namespace std::chrono_literals;

const dw::ipx::NodeAddress kNode{0x7F, 0, 0, 21, 0, 0};
const dw::ipx::NodeAddress kOther{0x7F, 0, 0, 22, 0, 0};

LoginChallenges::Secret SecretOf(uint8_t seed) {
    LoginChallenges::Secret secret{};
    for (size_t i = 0; i < secret.size(); ++i) secret[i] = static_cast<uint8_t>(seed + i * 7);
    return secret;
}

TEST(LoginChallenges, AreGoodOnceForTheirNodeWithinTheirLifetime) {
    const Clock::time_point start = Clock::now();
    struct Case {
        const char* name;
        std::function<bool(LoginChallenges&)> spend;  // issues and spends as the case says
    };
    const std::vector<Case> cases = {
        {"its node, at once", [&](LoginChallenges& c) { return c.spend(c.issue(kNode, start), kNode, start); }},
        {"its node, just within the lifetime",
         [&](LoginChallenges& c) { return c.spend(c.issue(kNode, start), kNode, start + 29s); }},
    };
    for (const Case& good : cases) {
        SCOPED_TRACE(good.name);
        LoginChallenges challenges(SecretOf(1), 30s, start);
        EXPECT_TRUE(good.spend(challenges));
    }

    const std::vector<Case> refused = {
        {"another node", [&](LoginChallenges& c) { return c.spend(c.issue(kNode, start), kOther, start); }},
        {"spent twice",
         [&](LoginChallenges& c) {
             auto given = c.issue(kNode, start);
             return c.spend(given, kNode, start) && c.spend(given, kNode, start + 1s);
         }},
        {"too old", [&](LoginChallenges& c) { return c.spend(c.issue(kNode, start), kNode, start + 30s); }},
        {"a byte of its MAC changed",
         [&](LoginChallenges& c) {
             auto given = c.issue(kNode, start);
             given[15] ^= 1;
             return c.spend(given, kNode, start);
         }},
        {"its moment changed",
         [&](LoginChallenges& c) {
             auto given = c.issue(kNode, start + 5s);
             given[3] ^= 1;
             return c.spend(given, kNode, start + 5s);
         }},
        {"another server's (another secret)",
         [&](LoginChallenges& c) {
             LoginChallenges other(SecretOf(2), 30s, start);
             c.issue(kNode, start);
             return c.spend(other.issue(kNode, start), kNode, start);
         }},
        {"met again after the 32-bit moment wrapped (71.6 minutes)",
         [&](LoginChallenges& c) {
             auto given = c.issue(kNode, start + 1s);
             auto now = start + 1s + std::chrono::microseconds(1ULL << 32);
             c.issue(kOther, now);
             return c.spend(given, kNode, now);
         }},
        {"none issued yet", [&](LoginChallenges& c) { return c.spend({}, kNode, start); }},
    };
    for (const Case& bad : refused) {
        SCOPED_TRACE(bad.name);
        LoginChallenges challenges(SecretOf(1), 30s, start);
        EXPECT_FALSE(bad.spend(challenges));
    }
}

TEST(LoginChallenges, ManyInOneMomentAreDistinctAndUnspendLetsOneInAgain) {
    const Clock::time_point start = Clock::now();
    LoginChallenges challenges(SecretOf(3), 30s, start);
    auto first = challenges.issue(kNode, start + 1s);
    auto second = challenges.issue(kNode, start + 1s);
    EXPECT_NE(first, second) << "two log-ins of one node in one moment would share a challenge";
    EXPECT_TRUE(challenges.spend(first, kNode, start + 2s));
    EXPECT_TRUE(challenges.spend(second, kNode, start + 2s));
    challenges.unspend(first);
    EXPECT_TRUE(challenges.spend(first, kNode, start + 3s)) << "a dropped log-in's challenge stays spent";
    EXPECT_FALSE(challenges.spend(first, kNode, start + 3s));
}

// The record of spent challenges is bounded: when it is full, the oldest spent goes and every
// challenge as old as that counts as spent; one spent never becomes good again.
TEST(LoginChallenges, AFullRecordForgetsNothingIntoAReplay) {
    const Clock::time_point start = Clock::now();
    LoginChallenges challenges(SecretOf(4), 30s, start);
    const size_t total = dw::fileserver::kMaxSpentChallenges + 100;
    std::vector<dw::netware::Challenge> given;
    for (size_t i = 0; i < total; ++i) given.push_back(challenges.issue(kNode, start + 1s));
    auto unspentOld = given[10];
    for (size_t i = 0; i < total; ++i) {
        if (i != 10) {
            ASSERT_TRUE(challenges.spend(given[i], kNode, start + 2s)) << i;
        }
    }
    EXPECT_LE(challenges.spentCount(), dw::fileserver::kMaxSpentChallenges);
    for (size_t i : {size_t{0}, size_t{99}, total - 1})
        EXPECT_FALSE(challenges.spend(given[i], kNode, start + 3s)) << i;
    EXPECT_FALSE(challenges.spend(unspentOld, kNode, start + 3s)) << "older than the record's floor";
    // Spent ones past the lifetime leave the record; a new one is good.
    EXPECT_TRUE(challenges.spend(challenges.issue(kNode, start + 40s), kNode, start + 40s));
    EXPECT_EQ(challenges.spentCount(), 1u);
}

}  // namespace
