// Log-ins under attack and the server's restart: a recorded log-in replayed, a flood of refused
// log-ins, one workstation logging in again and again, and connections kept across a restart.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/server_thread.h"
#include "fileserver/common/login_seal.h"
#include "fileserver/server/server_state.h"
#include "fileserver/workstation/workstation_login.h"

namespace {

using dw::fileserver::LoginOutcome;
using dw::netware::Completion;
using dw::netware::Function;

class LoginDefence : public ::testing::Test {
protected:
    static constexpr int kServerHost = 10;

    void SetUp() override {
        nwtest::WriteAccounts(dir_.file("accounts"), {{"Guest", "secret"}, {"JSmith", "letmein"}});
        startServer();
    }
    void startServer() {
        server_ = std::make_unique<nwtest::ServerThread>("FS1", kServerHost, port_, dir_.file("accounts"), 0, state());
        ASSERT_TRUE(server_->ready(workstation(30))) << server_->log();
    }
    std::string state() { return dir_.file("state"); }
    dw::ipx::IpxConfig workstation(int host) { return nwtest::WorkstationConfig(host, port_); }
    dw::fileserver::LoginResult logIn(int host, const std::string& user, const std::string& password) {
        return dw::fileserver::LogIn(workstation(host), "FS1", server_->address(), user, password);
    }
    std::optional<dw::netware::Reply> ask(int host, const dw::netware::LoginState& login, Function function,
                                          uint32_t target = 0) {
        return nwtest::AskAs(workstation(host), login, function, target);
    }

    // A log-in request as the workstation 127.0.0.host makes it, with a challenge the server
    // gave that workstation, wrapped in its IPX header.
    std::vector<uint8_t> recordedLogIn(int host, const std::string& user, const std::string& password) {
        int error = 0;
        auto client = dw::netware::FileServerClient::Open(workstation(host), &error);
        auto found = client->find("FS1", server_->address());
        dw::netware::Request challenge;
        challenge.function = Function::LoginChallenge;
        auto given = client->ask(challenge, found->location);
        EXPECT_TRUE(given);
        auto keys = dw::fileserver::KeyPair::Generate();
        auto sealKey = keys->agree(found->key, false);
        dw::netware::Request request;
        request.function = Function::Login;
        request.id = 77;
        request.clientKey = keys->publicKey();
        request.challenge = given->challenge;
        request.sealed = dw::fileserver::Seal(
            *sealKey, dw::fileserver::SealDirection::ToServer,
            dw::netware::EncodeCredentials({{}, dw::ipx::NodeOf(nwtest::Loopback(host)), user, password}),
            request.challenge);
        return nwtest::Datagram(dw::ipx::NodeOf(nwtest::Loopback(host)), 0x4001, dw::ipx::NodeOf(server_->address()),
                                dw::netware::kFileServerSocket, dw::netware::EncodeRequest(request),
                                dw::netware::kFileServerPacketType);
    }
    // Whether `socket` has had an answer to a log-in; asked once a later log-in has been
    // answered, so an answer to the earlier one would be there already.
    static bool HadLogInAnswer(nwtest::PlainSocket& socket) {
        for (;;) {
            dw::ipx::UdpEndpoint from;
            auto datagram = socket.receive(0, &from);
            if (datagram.empty()) return false;
            auto packet = dw::ipx::DecodeDatagram(datagram, from);
            auto reply = packet ? dw::netware::DecodeReply(packet->data) : std::nullopt;
            if (reply && reply->function == Function::Login) return true;
        }
    }

    testsupport::TempFolder dir_;
    uint16_t port_ = nwtest::TestPort(4);
    std::unique_ptr<nwtest::ServerThread> server_;
};

TEST_F(LoginDefence, ARecordedLogInReplayedIsNeverGranted) {
    nwtest::PlainSocket victim({nwtest::Loopback(21), 0});
    nwtest::PlainSocket replayer({nwtest::Loopback(22), 0});
    ASSERT_TRUE(victim.valid() && replayer.valid());
    const auto recorded = recordedLogIn(21, "jsmith", "letmein");
    victim.send(recorded, server_->endpoint());
    ASSERT_FALSE(victim.receive(5000).empty()) << "the genuine request is answered";

    // Replayed from elsewhere at once, from elsewhere after 64 other log-ins, and from the
    // victim's own address after those.
    const auto asReplayer = [&] {
        auto copy = recorded;
        auto node = dw::ipx::NodeOf(nwtest::Loopback(22));
        std::memcpy(copy.data() + 22, node.data(), 6);  // the IPX header's source node
        return copy;
    }();
    replayer.send(asReplayer, server_->endpoint());
    for (int i = 0; i < 64; ++i) ASSERT_EQ(logIn(100 + i, "guest", "secret").outcome, LoginOutcome::LoggedIn);
    replayer.send(asReplayer, server_->endpoint());
    victim.send(recorded, server_->endpoint());
    ASSERT_EQ(logIn(22, "guest", "secret").outcome, LoginOutcome::LoggedIn);
    EXPECT_FALSE(HadLogInAnswer(replayer)) << "a replay from another address was answered";
}

TEST_F(LoginDefence, AFloodOfRefusedLogInsLeavesQuestionsAndRealLogInsAnswered) {
    auto login = logIn(21, "jsmith", "letmein");
    ASSERT_EQ(login.outcome, LoginOutcome::LoggedIn);
    // One refused request copied 100 times a second, and fresh refused log-ins (a name with no
    // account, which costs a full password hash) from the same attacker as fast as it can.
    const auto refused = recordedLogIn(40, "nobody", "x");
    std::atomic<bool> flooding{true};
    std::thread copies([&] {
        nwtest::PlainSocket attacker({nwtest::Loopback(40), 0});
        while (flooding) {
            attacker.send(refused, server_->endpoint());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    std::thread fresh([&] {
        while (flooding) logIn(41, "nobody", "x");
    });
    int answered = 0;
    for (int i = 0; i < 20; ++i) {
        answered += ask(21, login.state, Function::Alive).has_value() ? 1 : 0;
        answered += ask(21, login.state, Function::ConnectionInfo, login.state.connection).has_value() ? 1 : 0;
    }
    EXPECT_EQ(logIn(22, "guest", "secret").outcome, LoginOutcome::LoggedIn) << "a real log-in during the flood";
    flooding = false;
    copies.join();
    fresh.join();
    EXPECT_EQ(answered, 40) << "questions left unanswered within 750 ms during the flood";
}

TEST_F(LoginDefence, RefusalsAreLimitedPerAddressAndPerAccount) {
    // Five refusals hold an address back, even with the right password afterwards.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(logIn(41, "nobody", "x").outcome, LoginOutcome::Refused);
    EXPECT_EQ(logIn(41, "guest", "secret").outcome, LoginOutcome::Refused);
    EXPECT_EQ(logIn(42, "guest", "secret").outcome, LoginOutcome::LoggedIn) << "other addresses are not";
    // Ten refusals of one account, from ten addresses, hold the account back.
    for (int i = 0; i < 10; ++i) ASSERT_EQ(logIn(50 + i, "jsmith", "guess").outcome, LoginOutcome::Refused);
    EXPECT_EQ(logIn(60, "jsmith", "letmein").outcome, LoginOutcome::Refused);
    EXPECT_EQ(logIn(61, "guest", "secret").outcome, LoginOutcome::LoggedIn) << "other accounts are not";
}

TEST_F(LoginDefence, AWorkstationHasOneConnectionAndANewLogInEndsTheOldOne) {
    auto first = logIn(21, "jsmith", "letmein");
    auto second = logIn(21, "guest", "secret");
    ASSERT_EQ(first.outcome, LoginOutcome::LoggedIn);
    ASSERT_EQ(second.outcome, LoginOutcome::LoggedIn);
    EXPECT_FALSE(ask(21, first.state, Function::Alive)) << "the old session key still works";
    auto info = ask(21, second.state, Function::ConnectionInfo, first.state.connection);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, "Guest") << "the number now names the new log-in";
    for (int i = 0; i < 20; ++i) logIn(21, "guest", "secret");
    auto last = logIn(21, "guest", "secret");
    ASSERT_EQ(last.outcome, LoginOutcome::LoggedIn);
    EXPECT_EQ(last.state.connection, 1u) << "one address never holds more than one number";
}

// The session keys are kept (the server makes answers' MACs with them) in the connections file,
// as private as the server's key.
TEST_F(LoginDefence, ARestartKeepsConnectionsAndKeysInPrivateFiles) {
    auto login = logIn(21, "jsmith", "letmein");
    ASSERT_EQ(login.outcome, LoginOutcome::LoggedIn);
    int error = 0;
    auto client = dw::netware::FileServerClient::Open(workstation(30), &error);
    auto keyBefore = client->find("FS1", server_->address())->key;
    EXPECT_EQ(server_->stop(), 0);

    struct stat info {};
    ASSERT_EQ(::stat(state().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    for (const char* file : {dw::fileserver::kServerKeyFile, dw::fileserver::kConnectionsFile}) {
        ASSERT_EQ(::stat((state() + "/" + file).c_str(), &info), 0) << file;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
    }
    const std::string text = testsupport::ReadFile(state() + "/" + dw::fileserver::kConnectionsFile);
    EXPECT_NE(text.find("JSmith"), std::string::npos);

    startServer();
    auto alive = ask(21, login.state, Function::Alive);
    ASSERT_TRUE(alive) << "the connection did not survive the restart";
    EXPECT_EQ(alive->completion, Completion::Ok);
    EXPECT_EQ(client->find("FS1", server_->address())->key, keyBefore);
    EXPECT_EQ(logIn(22, "guest", "secret").state.connection, login.state.connection + 1) << "numbers in use stay taken";
}

}  // namespace
