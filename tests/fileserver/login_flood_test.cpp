// nwserver, as a program, against floods from many loopback addresses: log-ins that do not open
// sent with a workstation's own address, strangers using up an account's refusals, and challenge
// requests from thousands of addresses.
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

#include "fileserver/common/login_seal.h"
#include "fileserver/workstation/workstation_login.h"
#include "tests/support/programs.h"
#include "tests/support/server_thread.h"
#include "tests/support/wait_for.h"

namespace {

using dw::fileserver::LoginOutcome;
using dw::netware::Completion;
using dw::netware::Function;
using nwtest::ProgramPath;

constexpr int kServerHost = 16;
constexpr int kBound = 20000;

// 127.1.0.0 + i: thousands of addresses, none of them a workstation of the tests.
dw::ipx::Ipv4 FloodAddress(int i) { return dw::ipx::Ipv4{0x7F010000u + static_cast<uint32_t>(i) + 1}; }

class LoginFlood : public ::testing::Test {
protected:
    void SetUp() override {
        nwtest::WriteAccounts(dir_.file("accounts"), {{"Guest", "secret"}, {"JSmith", "letmein"}});
        server_ = std::make_unique<nwtest::Program>(
            dir_,
            std::vector<std::string>{ProgramPath("nwserver"), "--name", "FS6", "--address", "127.0.0.16", "--port",
                                     std::to_string(port_), "--network", "BEEF", "--accounts", dir_.file("accounts"),
                                     "--state", dir_.file("state")},
            std::map<std::string, std::string>{});
        ASSERT_TRUE(nwtest::ServerThread::Answers("FS6", nwtest::Loopback(kServerHost), workstation(40))) << log();
    }
    void TearDown() override {
        server_->signal(SIGTERM);
        server_->wait();
    }
    std::string log() const { return server_->errors(); }
    size_t count(const std::string& part) const {
        std::istringstream lines(log());
        size_t found = 0;
        for (std::string line; std::getline(lines, line);) found += line.find(part) != std::string::npos;
        return found;
    }
    dw::ipx::IpxConfig workstation(int host) const { return nwtest::WorkstationConfig(host, port_); }
    dw::fileserver::LoginResult logIn(int host, const std::string& user, const std::string& password) {
        return dw::fileserver::LogIn(workstation(host), "FS6", nwtest::Loopback(kServerHost), user, password);
    }
    // A log-in request of the workstation 127.0.0.host as its client makes it, with a challenge
    // the server gave that workstation; `between` runs after the challenge came.
    struct HandMade {
        std::unique_ptr<dw::netware::FileServerClient> client;
        dw::netware::ServerLocation server;
        dw::netware::Request request;
    };
    HandMade handMadeLogIn(int host, const std::string& user, const std::string& password,
                           const std::function<void()>& between = {}) {
        HandMade made;
        int error = 0;
        made.client = dw::netware::FileServerClient::Open(workstation(host), &error);
        auto found = made.client->find("FS6", nwtest::Loopback(kServerHost));
        EXPECT_TRUE(found);
        if (!found) return made;
        made.server = found->location;
        dw::netware::Request challenge;
        challenge.function = Function::LoginChallenge;
        auto given = made.client->ask(challenge, made.server);
        EXPECT_TRUE(given);
        if (between) between();
        auto keys = dw::fileserver::KeyPair::Generate();
        auto sealKey = keys->agree(found->key, false);
        made.request.function = Function::Login;
        made.request.clientKey = keys->publicKey();
        made.request.challenge = given ? given->challenge : dw::netware::Challenge{};
        made.request.sealed = dw::fileserver::Seal(
            *sealKey, dw::fileserver::SealDirection::ToServer,
            dw::netware::EncodeCredentials(
                {workstation(host).network, dw::ipx::NodeOf(nwtest::Loopback(host)), user, password}),
            made.request.challenge);
        return made;
    }

    testsupport::TempFolder dir_;
    uint16_t port_ = nwtest::TestPort(8);
    std::unique_ptr<nwtest::Program> server_;
};

// Anyone on the segment can send with a workstation's address; what does not open must not
// count against that workstation (five such used to hold it back for a minute).
TEST_F(LoginFlood, LogInsThatDoNotOpenNeverLockAWorkstationOut) {
    nwtest::PlainSocket forger({nwtest::Loopback(21), 0});
    ASSERT_TRUE(forger.valid());
    constexpr size_t kGarbage = 8;
    for (size_t i = 0; i < kGarbage; ++i) {
        auto made = handMadeLogIn(21, "jsmith", "letmein");
        made.request.sealed.back() ^= 0xFF;  // its tag no longer matches
        forger.send(nwtest::Datagram(dw::ipx::NodeOf(nwtest::Loopback(21)), 0x4001,
                                     dw::ipx::NodeOf(nwtest::Loopback(kServerHost)), dw::netware::kFileServerSocket,
                                     dw::netware::EncodeRequest(made.request), dw::netware::kFileServerPacketType),
                    {nwtest::Loopback(kServerHost), port_});
    }
    ASSERT_TRUE(testsupport::WaitFor([&] { return count("reason=unreadable") >= kGarbage; }, kBound)) << log();
    EXPECT_EQ(logIn(21, "jsmith", "letmein").outcome, LoginOutcome::LoggedIn) << log();
}

// Strangers that use up an account's refusals hold back other strangers, never a workstation
// that held a connection of the account.
TEST_F(LoginFlood, StrangersUsingUpAnAccountsRefusalsDoNotHoldBackItsKnownWorkstation) {
    ASSERT_EQ(logIn(21, "jsmith", "letmein").outcome, LoginOutcome::LoggedIn);
    for (int i = 0; i < 12; ++i) ASSERT_EQ(logIn(100 + i, "jsmith", "guess").outcome, LoginOutcome::Refused);
    EXPECT_EQ(logIn(60, "jsmith", "letmein").outcome, LoginOutcome::Refused) << "a stranger is held back";
    EXPECT_EQ(logIn(21, "jsmith", "letmein").outcome, LoginOutcome::LoggedIn) << log();
    EXPECT_EQ(logIn(22, "guest", "secret").outcome, LoginOutcome::LoggedIn) << "another account is not held back";
}

// Challenges cost the server no table: 10000 requests from 5000 addresses, between a
// workstation's challenge and its log-in, leave that challenge good (a table of 4096 lost it).
TEST_F(LoginFlood, AChallengeFloodFromThousandsOfAddressesLeavesEveryChallengeGood) {
    auto made = handMadeLogIn(21, "jsmith", "letmein", [&] {
        dw::netware::Request challenge;
        challenge.function = Function::LoginChallenge;
        const auto data = dw::netware::EncodeRequest(challenge);
        for (int i = 0; i < 10000; ++i) {
            nwtest::PlainSocket flooder({FloodAddress(i % 5000), 0});
            ASSERT_TRUE(flooder.valid()) << i;
            flooder.send(nwtest::Datagram(dw::ipx::NodeOf(FloodAddress(i % 5000)), 0x4001,
                                          dw::ipx::NodeOf(nwtest::Loopback(kServerHost)),
                                          dw::netware::kFileServerSocket, data, dw::netware::kFileServerPacketType),
                         {nwtest::Loopback(kServerHost), port_});
        }
    });
    auto reply = made.client->ask(made.request, made.server);
    ASSERT_TRUE(reply) << "the log-in was not answered\n" << log();
    EXPECT_EQ(reply->completion, Completion::Ok);
    EXPECT_EQ(logIn(22, "guest", "secret").outcome, LoginOutcome::LoggedIn);
}

}  // namespace
