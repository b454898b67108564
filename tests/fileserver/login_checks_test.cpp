// The log-in checks' queues: a known workstation's log-in is checked before the strangers that
// came first, and a full strangers' queue drops its oldest.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "fileserver/server/login_checks.h"

namespace {

using dw::fileserver::LoginChecks;
using dw::fileserver::LoginVerdict;

dw::ipx::NodeAddress NodeOf(int host) { return {0x7F, 0, 1, static_cast<uint8_t>(host), 0, 0}; }

dw::fileserver::LoginJob Job(const dw::fileserver::KeyPair& server,
                             const std::shared_ptr<const dw::fileserver::AccountFile>& accounts, int index, int host,
                             const std::string& name, const std::string& password) {
    dw::fileserver::LoginJob job;
    auto keys = dw::fileserver::KeyPair::Generate();
    auto sealKey = keys->agree(server.publicKey(), false);
    job.request.function = dw::netware::Function::Login;
    job.request.id = static_cast<uint32_t>(index);
    job.request.clientKey = keys->publicKey();
    job.request.challenge.fill(static_cast<uint8_t>(index));
    job.request.sealed =
        dw::fileserver::Seal(*sealKey, dw::fileserver::SealDirection::ToServer,
                             dw::netware::EncodeCredentials({{}, NodeOf(host), name, password}), job.request.challenge);
    const auto node = NodeOf(host);
    std::memcpy(job.packet.header.sourceNode, node.data(), 6);
    job.accounts = accounts;
    return job;
}

TEST(LoginChecks, AKnownWorkstationGoesBeforeStrangersAndAFullQueueDropsItsOldest) {
    auto server = dw::fileserver::KeyPair::Generate();
    auto accounts = std::make_shared<dw::fileserver::AccountFile>();
    // The library's own hash: costly enough that the strangers queue up behind one thread.
    accounts->add({"JSmith", 0x10001, *dw::fileserver::HashPassword("letmein")});
    accounts->add({"Guest", 0x10002, *dw::fileserver::HashPassword("secret")});
    dw::fileserver::RefusalLimits limits(1000, std::chrono::seconds(60));
    LoginChecks checks(*server, limits, 1);
    checks.remember(NodeOf(200), "jsmith");

    constexpr int kStrangers = static_cast<int>(dw::fileserver::kMaxStrangerLogins) + 12;
    for (int i = 0; i < kStrangers; ++i) checks.start(Job(*server, accounts, i, i + 1, "Guest", "guess"));
    checks.start(Job(*server, accounts, kStrangers, 200, "JSmith", "letmein"));

    std::vector<LoginVerdict> verdicts;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (verdicts.size() < kStrangers + 1 && std::chrono::steady_clock::now() < deadline) {
        for (LoginVerdict& verdict : checks.finished(1000)) verdicts.push_back(std::move(verdict));
    }
    ASSERT_EQ(verdicts.size(), kStrangers + 1u);

    std::vector<int> checked, dropped;  // job indices, in the order their verdicts came
    for (const LoginVerdict& verdict : verdicts) {
        const int index = static_cast<int>(verdict.job.request.id);
        if (verdict.outcome == LoginVerdict::Outcome::Dropped) {
            dropped.push_back(index);
        } else {
            checked.push_back(index);
        }
        if (index == kStrangers) {
            EXPECT_EQ(verdict.outcome, LoginVerdict::Outcome::Granted);
            EXPECT_TRUE(verdict.known);
        }
    }
    const auto knownAt = std::find(checked.begin(), checked.end(), kStrangers) - checked.begin();
    ASSERT_LE(knownAt, 1) << "strangers that came first were checked before the known workstation";
    ASSERT_GE(dropped.size(), 1u);
    // The dropped are the oldest: older than every stranger checked after the known one.
    const int oldestCheckedLater = *std::min_element(checked.begin() + knownAt + 1, checked.end());
    EXPECT_LT(*std::max_element(dropped.begin(), dropped.end()), oldestCheckedLater);
}

}  // namespace
