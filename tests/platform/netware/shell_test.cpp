// The NWNETAPI calls against a file server on a thread, as the saver makes them.
#include <gtest/gtest.h>

#include "tests/support/impaired_link.h"
#include "tests/support/server_thread.h"
#include "tests/support/wait_for.h"
#include "fileserver/workstation/workstation_login.h"
#include "platform/netware/login_state.h"
#include "nwnetapi.h"

namespace {

class Shell : public ::testing::Test {
protected:
    static constexpr int kServerHost = 40;
    static constexpr int kWorkstationHost = 41;

    void SetUp() override {
        testsupport::WriteNetCfg(dir_.path(), "127.0.0.41", port_);
        nwtest::UseWindowsDirectory(dir_.path());
        nwtest::WriteAccounts(dir_.file("accounts"), {{"JSmith", "letmein"}, {"Guest", "secret"}});
        server_ = std::make_unique<nwtest::ServerThread>("FS3", kServerHost, port_, dir_.file("accounts"));
        ASSERT_TRUE(server_->ready(workstation_)) << server_->log();
    }
    void TearDown() override { NWNetTerm(); }

    // Logs this workstation in as nwlogin does.
    dw::netware::LoginState logIn(const std::string& user, const std::string& password) {
        auto login = dw::fileserver::LogIn(workstation_, "FS3", server_->address(), user, password);
        EXPECT_EQ(login.outcome, dw::fileserver::LoginOutcome::LoggedIn);
        std::string problem;
        EXPECT_TRUE(dw::netware::WriteLoginState(dw::netware::LoginStatePath(), login.state, &problem)) << problem;
        return login.state;
    }

    testsupport::TempFolder dir_;
    uint16_t port_ = nwtest::TestPort(3);
    dw::ipx::IpxConfig workstation_ = nwtest::WorkstationConfig(kWorkstationHost, port_);
    std::unique_ptr<nwtest::ServerThread> server_;
};

TEST_F(Shell, NotLoggedInWithoutState) {
    EXPECT_EQ(IsWorkstationLoggedIn(), 0);
    EXPECT_EQ(GetConnectionNumber(), 0u);
    char name[48] = "untouched";
    EXPECT_NE(GetFileServerName(0, name), 0);
    EXPECT_STREQ(name, "");
    WORD id = 0;
    EXPECT_NE(GetConnectionID("FS3", &id), 0);
}

TEST_F(Shell, LoggedInWorkstationKnowsItsServerConnectionAndName) {
    auto state = logIn("jsmith", "letmein");
    EXPECT_EQ(IsWorkstationLoggedIn(), 1);
    char server[48] = {};
    EXPECT_EQ(GetFileServerName(0, server), 0);
    EXPECT_STREQ(server, "FS3");
    DWORD number = GetConnectionNumber();
    EXPECT_EQ(number, state.connection);

    char login[48] = {};
    WORD type = 0;
    DWORD object = 0;
    BYTE time[8] = {};
    EXPECT_EQ(GetConnectionInformation(number, login, &type, &object, time), 0);
    EXPECT_STREQ(login, "JSmith");
    EXPECT_EQ(type, NWNET_OT_USER);
    EXPECT_NE(time[1], 0) << "the month of the login time";
}

TEST_F(Shell, AddressOfAPeersConnectionComesFromTheServer) {
    logIn("jsmith", "letmein");
    // A peer logs in from another workstation.
    auto peerWorkstation = nwtest::WorkstationConfig(42, port_);
    auto peer = dw::fileserver::LogIn(peerWorkstation, "FS3", server_->address(), "guest", "secret");
    ASSERT_EQ(peer.outcome, dw::fileserver::LoginOutcome::LoggedIn);

    WORD id = 0;
    ASSERT_EQ(GetConnectionID("fs3", &id), 0);
    EXPECT_EQ(id, 1);
    SetPreferredConnectionID(id);
    BYTE address[12] = {};
    WORD socket = 0xFFFF;
    EXPECT_EQ(GetInternetAddress(peer.state.connection, address, address + 4, &socket), 0);
    EXPECT_EQ(std::vector<BYTE>(address, address + 10), (std::vector<BYTE>{0, 0, 0xBE, 0xEF, 0, 0, 127, 0, 0, 42}));

    // An unused connection number leaves the address as it was.
    BYTE none[12] = {};
    EXPECT_NE(GetInternetAddress(200, none, none + 4, &socket), 0);
    EXPECT_EQ(std::vector<BYTE>(none, none + 12), std::vector<BYTE>(12, 0));
    EXPECT_NE(GetConnectionID("OTHER", &id), 0);
}

TEST_F(Shell, WhoIsOnAConnectionBringsItsAddressInTheSameRoundTrip) {
    logIn("jsmith", "letmein");
    auto peerWorkstation = nwtest::WorkstationConfig(43, port_);
    auto peer = dw::fileserver::LogIn(peerWorkstation, "FS3", server_->address(), "guest", "secret");
    ASSERT_EQ(peer.outcome, dw::fileserver::LoginOutcome::LoggedIn);

    char login[48] = {};
    WORD type = 0;
    DWORD object = 0;
    BYTE time[8] = {};
    ASSERT_EQ(GetConnectionInformation(peer.state.connection, login, &type, &object, time), 0);
    EXPECT_STREQ(login, "Guest");
    // With the server gone, the address question that follows is still answered: it came
    // with the connection information. Another connection's address is a new question.
    server_->stop();
    BYTE address[12] = {};
    WORD socket = 0;
    EXPECT_EQ(GetInternetAddress(peer.state.connection, address, address + 4, &socket), 0);
    EXPECT_EQ(std::vector<BYTE>(address, address + 10), (std::vector<BYTE>{0, 0, 0xBE, 0xEF, 0, 0, 127, 0, 0, 43}));
    EXPECT_NE(GetInternetAddress(peer.state.connection + 1, address, address + 4, &socket), 0);
}

// Only the server's answer ends a login: a server that is silent (stopped, or not answering for
// a connection it does not know) leaves the login state trusted. The answer that ends it is in
// AClearedConnectionIsToldPlainly.
TEST_F(Shell, ASilentServerIsNoVerdictOnTheLogin) {
    auto state = logIn("guest", "secret");
    ASSERT_TRUE(dw::fileserver::LogOut(workstation_, state));
    EXPECT_EQ(IsWorkstationLoggedIn(), 1) << "a connection the server does not answer for";

    logIn("guest", "secret");
    server_->stop();
    EXPECT_EQ(IsWorkstationLoggedIn(), 1) << "a stopped server";
}

// A server a second away (500 ms each way, beyond what three tries of 250 ms would wait) is
// answered; once the round trip is measured, a question goes out once, not again and again.
TEST_F(Shell, ASlowServerIsAnsweredAndOnceMeasuredAskedOnce) {
    auto state = logIn("guest", "secret");
    const uint16_t linkPort = nwtest::TestPort(4);
    testsupport::ImpairedLink link("127.0.0.40:" + std::to_string(linkPort), "127.0.0.40:" + std::to_string(port_),
                                   {"--delay", "500"}, dir_.file("impairer.out"));
    ASSERT_TRUE(link.ready()) << link.output();
    state.server.port = linkPort;
    std::string problem;
    ASSERT_TRUE(dw::netware::WriteLoginState(dw::netware::LoginStatePath(), state, &problem)) << problem;

    char login[48] = {};
    WORD type = 0;
    DWORD object = 0;
    BYTE time[8] = {};
    ASSERT_EQ(GetConnectionInformation(state.connection, login, &type, &object, time), 0) << link.output();
    EXPECT_STREQ(login, "Guest");
    const int firstTries = link.sentUp();
    EXPECT_GE(firstTries, 2) << "the first question, before anything is measured, is tried again";
    // The next question still learns from a try that was repeated; the ones after it go once.
    ASSERT_EQ(IsWorkstationLoggedIn(), 1);
    const int before = link.sentUp();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(GetConnectionInformation(state.connection, login, &type, &object, time), 0);
    testsupport::WaitFor([&] { return link.sentUp() - before >= 3; }, 5000);
    EXPECT_EQ(link.sentUp() - before, 3) << link.output();
}

TEST_F(Shell, ClosingCallReleasesTheClientAndLaterCallsStillWork) {
    logIn("guest", "secret");
    EXPECT_EQ(IsWorkstationLoggedIn(), 1);
    EXPECT_EQ(NWNetTerm(), 0);
    EXPECT_EQ(IsWorkstationLoggedIn(), 1);
}

// A connection the server ended (here: its account was removed) is not logged in, and the
// program is told why, once, on standard error.
TEST_F(Shell, AClearedConnectionIsToldPlainly) {
    logIn("guest", "secret");
    ASSERT_EQ(IsWorkstationLoggedIn(), 1);
    nwtest::WriteAccounts(dir_.file("accounts"), {{"JSmith", "letmein"}});
    testing::internal::CaptureStderr();
    const bool ended = testsupport::WaitFor([] { return IsWorkstationLoggedIn() == 0; }, 20000);
    EXPECT_EQ(IsWorkstationLoggedIn(), 0);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ended);
    EXPECT_NE(told.find("FS3 has cleared this workstation's connection"), std::string::npos) << told;
    EXPECT_EQ(testsupport::CountOf(told, "cleared"), 1) << told;
}

// A connection the server cleared for being unused past its idle limit is not logged in either,
// and the words say so.
TEST_F(Shell, AnIdleConnectionClearedIsToldPlainly) {
    nwtest::ServerThread idle("IDLE", kServerHost + 2, port_, dir_.file("accounts"), 0, "", std::chrono::seconds(1));
    ASSERT_TRUE(idle.ready(workstation_)) << idle.log();
    auto login = dw::fileserver::LogIn(workstation_, "IDLE", idle.address(), "guest", "secret");
    ASSERT_EQ(login.outcome, dw::fileserver::LoginOutcome::LoggedIn);
    std::string problem;
    ASSERT_TRUE(dw::netware::WriteLoginState(dw::netware::LoginStatePath(), login.state, &problem)) << problem;
    // Another workstation keeps asking (the server looks at its table as requests come).
    auto other = nwtest::WorkstationConfig(kWorkstationHost + 5, port_);
    auto busy = dw::fileserver::LogIn(other, "IDLE", idle.address(), "jsmith", "letmein");
    ASSERT_EQ(busy.outcome, dw::fileserver::LoginOutcome::LoggedIn);
    ASSERT_TRUE(testsupport::WaitFor(
        [&] {
            dw::fileserver::CheckConnection(other, busy.state);
            return idle.log().find("reason=idle") != std::string::npos;
        },
        20000))
        << idle.log();
    testing::internal::CaptureStderr();
    EXPECT_EQ(IsWorkstationLoggedIn(), 0);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("IDLE has cleared this workstation's connection"), std::string::npos) << told;
    EXPECT_NE(told.find("not used for too long"), std::string::npos) << told;
}

}  // namespace
