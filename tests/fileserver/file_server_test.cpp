// The file server on a thread, asked by workstations on other loopback addresses.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "tests/support/server_thread.h"
#include "fileserver/workstation/workstation_login.h"

namespace {

using dw::fileserver::LoginOutcome;
using dw::netware::Completion;
using dw::netware::Function;

class FileServerTest : public ::testing::Test {
protected:
    static constexpr int kServerHost = 10;
    static constexpr int kWorkstationHost = 21;

    void SetUp() override {
        nwtest::WriteAccounts(dir_.file("accounts"), {{"Guest", "secret"}, {"JSmith", "letmein"}});
        server_ = std::make_unique<nwtest::ServerThread>("FS1", kServerHost, port_, dir_.file("accounts"));
        ASSERT_TRUE(server_->ready(workstation_)) << server_->log();
    }

    dw::fileserver::LoginResult logIn(const std::string& user, const std::string& password,
                                      const dw::ipx::IpxConfig* from = nullptr) {
        return dw::fileserver::LogIn(from ? *from : workstation_, "FS1", server_->address(), user, password);
    }

    // Asks the server as `state`'s connection would, from the workstation `from`.
    std::optional<dw::netware::Reply> ask(const dw::netware::LoginState& state, Function function, uint32_t target = 0,
                                          const dw::ipx::IpxConfig* from = nullptr) {
        return nwtest::AskAs(from ? *from : workstation_, state, function, target);
    }

    testsupport::TempFolder dir_;
    uint16_t port_ = nwtest::TestPort();
    dw::ipx::IpxConfig workstation_ = nwtest::WorkstationConfig(kWorkstationHost, port_);
    std::unique_ptr<nwtest::ServerThread> server_;
};

TEST_F(FileServerTest, LogInGivesAConnectionThatAnswersInformationAndAddress) {
    auto login = logIn("jsmith", "letmein");
    ASSERT_EQ(login.outcome, LoginOutcome::LoggedIn);
    EXPECT_EQ(login.state.serverName, "FS1");
    EXPECT_EQ(login.state.loginName, "JSmith") << "the name as the account was created";
    EXPECT_EQ(login.state.server, server_->endpoint());
    EXPECT_EQ(login.state.connection, 1u);

    auto info = ask(login.state, Function::ConnectionInfo, login.state.connection);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->completion, Completion::Ok);
    EXPECT_EQ(info->name, "JSmith");
    EXPECT_EQ(info->objectType, 1);

    auto address = ask(login.state, Function::ConnectionAddress, login.state.connection);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->network, (dw::ipx::NetworkNumber{0, 0, 0xBE, 0xEF}));
    EXPECT_EQ(address->node, dw::ipx::NodeOf(nwtest::Loopback(kWorkstationHost)));

    auto unused = ask(login.state, Function::ConnectionAddress, 77);
    ASSERT_TRUE(unused);
    EXPECT_EQ(unused->completion, Completion::NoSuchConnection);

    auto name = ask(login.state, Function::ServerName);
    ASSERT_TRUE(name);
    EXPECT_EQ(name->name, "FS1");
}

TEST_F(FileServerTest, TheServerIsFoundByBroadcastToo) {
    auto login = dw::fileserver::LogIn(workstation_, "fs1", std::nullopt, "guest", "secret");
    ASSERT_EQ(login.outcome, LoginOutcome::LoggedIn);
    EXPECT_EQ(login.state.server, server_->endpoint());
}

TEST_F(FileServerTest, WrongPasswordUnknownUserAndUnknownServerAreRefused) {
    EXPECT_EQ(logIn("guest", "Secret").outcome, LoginOutcome::Refused);
    EXPECT_EQ(logIn("nobody", "secret").outcome, LoginOutcome::Refused);
    EXPECT_EQ(dw::fileserver::LogIn(workstation_, "FS9", std::nullopt, "guest", "secret").outcome,
              LoginOutcome::NoSuchServer);
    EXPECT_EQ(server_->stop(), 0);
    EXPECT_EQ(server_->log().find("secret"), std::string::npos) << "no password in the server's output";
}

TEST_F(FileServerTest, LoggedOutConnectionIsDead) {
    auto login = logIn("guest", "secret");
    ASSERT_EQ(login.outcome, LoginOutcome::LoggedIn);
    ASSERT_TRUE(ask(login.state, Function::Alive));
    EXPECT_TRUE(dw::fileserver::LogOut(workstation_, login.state));
    EXPECT_FALSE(ask(login.state, Function::Alive)) << "no answer for a connection that has ended";
    EXPECT_FALSE(dw::fileserver::LogOut(workstation_, login.state));
    // Its number is free for the next log-in.
    EXPECT_EQ(logIn("guest", "secret").state.connection, login.state.connection);
}

TEST_F(FileServerTest, ForgedKeyOrAnotherNodeGetsNoAnswer) {
    auto login = logIn("guest", "secret");
    ASSERT_EQ(login.outcome, LoginOutcome::LoggedIn);
    auto forged = login.state;
    forged.key[5] ^= 0x01;
    EXPECT_FALSE(ask(forged, Function::Alive));
    EXPECT_FALSE(ask(forged, Function::Logout));
    auto otherNode = nwtest::WorkstationConfig(kWorkstationHost + 1, port_);
    EXPECT_FALSE(ask(login.state, Function::Alive, 0, &otherNode)) << "a key works only from its workstation";
    auto alive = ask(login.state, Function::Alive);
    ASSERT_TRUE(alive);
    EXPECT_EQ(alive->completion, Completion::Ok);
}

TEST_F(FileServerTest, Serves250Connections) {
    std::set<uint32_t> numbers;
    for (int i = 0; i < 250; ++i) {
        auto workstation = nwtest::WorkstationConfig(1000 + i, port_);
        auto login = logIn(i % 2 ? "guest" : "jsmith", i % 2 ? "secret" : "letmein", &workstation);
        ASSERT_EQ(login.outcome, LoginOutcome::LoggedIn) << "log-in " << i;
        numbers.insert(login.state.connection);
    }
    EXPECT_EQ(numbers.size(), 250u);
    EXPECT_EQ(*numbers.begin(), 1u);
    EXPECT_EQ(*numbers.rbegin(), 250u);
}

TEST_F(FileServerTest, AFullTableRefusesFurtherLogIns) {
    nwtest::ServerThread small("SMALL", kServerHost + 1, port_, dir_.file("accounts"), 2);
    ASSERT_TRUE(small.ready(workstation_));
    for (int i = 0; i < 3; ++i) {
        auto workstation = nwtest::WorkstationConfig(kWorkstationHost + i, port_);
        EXPECT_EQ(dw::fileserver::LogIn(workstation, "SMALL", small.address(), i == 1 ? "jsmith" : "guest",
                                        i == 1 ? "letmein" : "secret")
                      .outcome,
                  i < 2 ? LoginOutcome::LoggedIn : LoginOutcome::ServerFull);
    }
}

TEST_F(FileServerTest, GarbageDoesNotStopIt) {
    nwtest::PlainSocket attacker({nwtest::Loopback(kWorkstationHost + 2), port_});
    ASSERT_TRUE(attacker.valid());
    std::mt19937 random(12345);
    const auto node = dw::ipx::NodeOf(nwtest::Loopback(kWorkstationHost + 2));
    for (int i = 0; i < 3000; ++i) {
        std::vector<uint8_t> data(random() % 200);
        for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
        if (i % 3 == 0) {
            attacker.send(data, server_->endpoint());  // not even an IPX header
            continue;
        }
        // A well-formed IPX packet to the server's socket whose data starts like a request.
        if (data.size() > 2) {
            data[0] = dw::netware::kProtocolVersion;
            data[1] = static_cast<uint8_t>(1 + random() % 7);
        }
        attacker.send(nwtest::Datagram(node, 0x4001, dw::ipx::NodeOf(server_->address()), 0x0451, data, 17),
                      server_->endpoint());
    }
    EXPECT_EQ(logIn("guest", "secret").outcome, LoginOutcome::LoggedIn);
}

}  // namespace
