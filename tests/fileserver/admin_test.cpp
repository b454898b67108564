// An admin at work on a running server: `nwserver user ...` and `nwserver conn ...` as processes
// of their own beside an nwserver process, workstations logging in from loopback addresses, and
// the server's log lines for what happened.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "fileserver/server/accounts.h"
#include "fileserver/workstation/workstation_login.h"
#include "tests/support/programs.h"
#include "tests/support/server_thread.h"

namespace {

using dw::fileserver::ConnectionStatus;
using dw::fileserver::LoginOutcome;
using nwtest::ProgramPath;
using nwtest::ProgramResult;
using testsupport::CountOf;
using testsupport::WaitFor;

// Runs the real nwserver and its admin commands as separate processes that share an accounts file
// and a state folder, while the test itself plays the workstations, each on a loopback address of
// its own. A test usually starts the server, logs in, runs an admin command, then looks at the
// result from three sides: the command's output, the connection's status and the server's log.
// Effects that the server picks up by itself are polled for up to kBound milliseconds; effects
// that a command promises on return are checked at once.
constexpr int kBound = 20000;

// Each test gets a new folder holding the accounts JSmith and Guest, with no server running until
// startServer(). Both paths stay the same through a stop and a start, which is what lets the
// restart tests find their old connections again.
class Admin : public ::testing::Test {
protected:
    void SetUp() override {
        accounts_ = dir_.file("accounts");
        state_ = dir_.file("state");
        for (const char* name : {"JSmith", "Guest"})
            ASSERT_EQ(admin({"user", "add", name}, Password(name)).exitCode, 0);
    }

    // "JSmith" gives "JSmith-secret". The common ending lets a test search the log for "secret" to
    // find either account's starting password.
    static std::string Password(const std::string& name) { return name + "-secret"; }

    // `nwserver --accounts FILE --state DIR ARGUMENTS...` with `input` on standard input.
    ProgramResult admin(std::vector<std::string> arguments, const std::string& input = "") {
        // The options go in front of the command. They name the same file and folder that
        // startServer() hands to the server, so command and server work on the same data.
        arguments.insert(arguments.begin(), {ProgramPath("nwserver"), "--accounts", accounts_, "--state", state_});
        // The newline is added even to an empty input, so a command that reads a password then
        // gets a blank line and not the end of the input.
        return nwtest::RunProgram(dir_, arguments, {}, input + "\n");
    }

    // Returns once the server answers, so a test can log in right after it. The probe comes from
    // workstation 40; the tests use 41 and up for their own connections.
    void startServer(std::vector<std::string> more = {}) {
        server_ = nwtest::StartNwserver(dir_, "FS3", "127.0.0.13", port(), accounts_, state_, more);
        ASSERT_TRUE(nwtest::ServerThread::Answers("FS3", nwtest::Loopback(13), workstation(40))) << log();
    }
    // Needs a started server. Waiting for the process to end, and not just signalling it, frees
    // the port and the state folder for the next startServer().
    int stopServer() {
        server_->signal(SIGTERM);
        return server_->wait().exitCode;
    }
    std::string log() const { return server_ ? server_->errors() : ""; }
    // Whether the server's log has a line holding every one of `parts`, within the bound.
    bool logged(const std::vector<std::string>& parts, int times = 1) const {
        // Reads the whole log again at each poll and counts the matching lines from its beginning.
        // An older line with the same parts therefore counts too: to wait for a second such event,
        // pass 2 as `times`.
        return WaitFor(
            [&] {
                std::istringstream lines(log());
                int found = 0;
                for (std::string line; std::getline(lines, line);) {
                    bool all = true;
                    // The parts may stand in any order but must share one line, and they match as
                    // plain substrings.
                    for (const std::string& part : parts) all = all && line.find(part) != std::string::npos;
                    found += all;
                }
                return found >= times;
            },
            kBound);
    }

    std::string port() const { return std::to_string(port_); }
    dw::ipx::IpxConfig workstation(int host) const { return nwtest::WorkstationConfig(host, port_); }
    // Returns whatever outcome the server gave, for tests that expect a refusal; loggedIn() is for
    // those that need the connection.
    dw::fileserver::LoginResult logIn(int host, const std::string& user, const std::string& password) {
        return dw::fileserver::LogIn(workstation(host), "FS3", nwtest::Loopback(13), user, password);
    }
    dw::netware::LoginState loggedIn(int host, const std::string& user) {
        auto result = logIn(host, user, Password(user));
        // An EXPECT, because ASSERT macros cannot be used in a function that returns a value.
        // After a failure the test runs on with the state of the failed log-in.
        EXPECT_EQ(result.outcome, LoginOutcome::LoggedIn) << user << "\n" << log();
        return result.state;
    }
    // Polls, because the server notices a changed accounts file some time after the admin command
    // has returned.
    bool becomes(int host, const dw::netware::LoginState& state, ConnectionStatus status) const {
        return WaitFor([&] { return dw::fileserver::CheckConnection(workstation(host), state) == status; }, kBound);
    }

    // Declared before server_, so it is destroyed after it: the server's object goes first, then
    // the folder it works in.
    testsupport::TempFolder dir_;
    // Picked once per test, so a restarted server is found on the same port by the workstations.
    uint16_t port_ = nwtest::TestPort(4);
    std::string accounts_;
    std::string state_;
    std::unique_ptr<nwtest::Program> server_;
};

// Eight admins adding at once each get their account: the file is locked around its read,
// change and write. A name taken in another case is refused, as the server compares names.
TEST_F(Admin, AddsAtOnceAllLandAndATakenNameIsRefusedWhateverItsCase) {
    // All eight are started before the first is waited for; waiting inside the first loop would
    // run them one after another and leave the lock untested.
    std::vector<std::unique_ptr<nwtest::Program>> adders;
    for (int i = 0; i < 8; ++i) {
        adders.push_back(
            std::make_unique<nwtest::Program>(dir_,
                                              std::vector<std::string>{ProgramPath("nwserver"), "--accounts", accounts_,
                                                                       "user", "add", "user" + std::to_string(i)},
                                              std::map<std::string, std::string>{}, "parallel-secret\n"));
    }
    for (auto& adder : adders) {
        auto result = adder->wait();
        EXPECT_EQ(result.exitCode, 0) << result.err;
    }
    std::string problem;
    auto accounts = dw::fileserver::AccountFile::Load(accounts_, &problem);
    ASSERT_TRUE(accounts) << problem;
    // Eight new accounts and the two from SetUp. A lost update would give a smaller number.
    EXPECT_EQ(accounts->size(), 10u);

    // The whole file is compared, so a refused add may not change another account or rewrite a
    // hash either.
    const std::string before = testsupport::ReadFile(accounts_);
    auto taken = admin({"user", "add", "JSMITH"}, "another-secret");
    EXPECT_EQ(taken.exitCode, 1);
    EXPECT_NE(taken.err.find("JSmith exists already"), std::string::npos) << taken.err;
    EXPECT_EQ(testsupport::ReadFile(accounts_), before) << "JSmith's password is not reset";

    // The old spelling sets the password of the existing account, in its own case.
    auto old = admin({"--add-user", "jsmith"}, "JSmith-new-secret");
    EXPECT_EQ(old.exitCode, 0) << old.err;
    EXPECT_NE(old.out.find("Password set for JSmith"), std::string::npos) << old.out;
}

// The rows run in order on one accounts file and build on each other. Exit value 1 stands for a
// well-formed command that was refused, 2 for one whose words or values are wrong.
TEST_F(Admin, PasswordsMeetThePolicyAndNamesMustExist) {
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        int exitCode;
        const char* said;
    };
    // "1234567" is one character short of the default 8. The second row creates Short with a
    // minimum of 4, and the third shows that this minimum held for that one command: the same
    // "1234" is refused again.
    const std::vector<Case> cases = {
        {{"user", "add", "Short"}, "1234567", 1, "at least 8 characters"},
        {{"user", "add", "Short", "--min-password-length", "4"}, "1234", 0, "Account created: Short"},
        {{"user", "passwd", "Short"}, "1234", 1, "at least 8 characters"},
        {{"user", "passwd", "Nobody"}, "long-enough", 1, "there is no account Nobody"},
        {{"user", "remove", "Nobody"}, "", 1, "there is no account Nobody"},
        {{"user", "add", "Bad:Name"}, "long-enough", 2, "is not a login name"},
        {{"user", "frobnicate", "JSmith"}, "", 2, "wrong command"},
        {{"user", "add", "Long", "--min-password-length", "0"}, "", 2, "--min-password-length"},
        {{"conn", "clear", "zero"}, "", 2, "is not a connection number"},
    };
    for (const Case& c : cases) {
        auto result = admin(c.arguments, c.input);
        // Reads the second and third argument, so a new row needs at least three.
        SCOPED_TRACE(c.arguments[1] + " " + c.arguments[2]);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_NE((result.out + result.err).find(c.said), std::string::npos) << result.out << result.err;
        // An empty string is found in every text and would fail this check, so rows without input
        // search for a character that the messages do not contain.
        EXPECT_EQ(result.err.find(c.input.empty() ? "\x01" : c.input), std::string::npos) << "no password echoed";
    }
}

// An admin running the commands as root keeps the service's file readable by the service: the
// replaced file has the old one's owner and mode; a new file in a folder of the service's user
// is that user's.
TEST_F(Admin, RootKeepsTheFilesOwnerAndMode) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files away";
    // An owner other than root, so that a replaced file left with root's ownership would show.
    ASSERT_EQ(::chown(accounts_.c_str(), 65534, 65534), 0);
    // Differs from the 0600 of a new file, so a mode that was reset and not carried over would
    // show as well.
    ASSERT_EQ(::chmod(accounts_.c_str(), 0640), 0);
    ASSERT_EQ(admin({"user", "passwd", "Guest"}, "Guest-other-secret").exitCode, 0);
    struct stat info {};
    ASSERT_EQ(::stat(accounts_.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    const std::string folder = dir_.file("service");
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    const std::string fresh = folder + "/accounts";
    // Run directly, since admin() would name the fixture's accounts file, which exists already.
    // Here the file has to be new, and its owner can come just from the folder.
    auto added = nwtest::RunProgram(dir_, {ProgramPath("nwserver"), "--accounts", fresh, "user", "add", "JSmith"}, {},
                                    "JSmith-secret\n");
    ASSERT_EQ(added.exitCode, 0) << added.err;
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// Removing, disabling or giving a new password to an account ends its connections on the
// running server within a second, and the workstation is told its connection was cleared.
TEST_F(Admin, AccountChangesEndTheAccountsConnectionsOnTheRunningServer) {
    startServer();
    auto smith = loggedIn(41, "JSmith");
    auto guest = loggedIn(42, "Guest");

    // Given in lower case, while the log line below is expected to hold the account's own
    // spelling.
    ASSERT_EQ(admin({"user", "disable", "jsmith"}).exitCode, 0);
    EXPECT_TRUE(becomes(41, smith, ConnectionStatus::Cleared));
    EXPECT_TRUE(logged({"connection-cleared", "account=JSmith", "reason=account-disabled", "from=127.0.0.41"}))
        << log();
    // The password is the right one, so the refusal comes from the disabled account; the log line
    // confirms the reason.
    EXPECT_EQ(logIn(41, "JSmith", Password("JSmith")).outcome, LoginOutcome::Refused);
    EXPECT_TRUE(logged({"login-refused", "account=JSmith", "reason=disabled"})) << log();
    EXPECT_EQ(dw::fileserver::CheckConnection(workstation(42), guest), ConnectionStatus::Alive) << "others stay";

    ASSERT_EQ(admin({"user", "enable", "JSMITH"}).exitCode, 0);
    // Enabling the account does not bring back the cleared connection, so the password step needs
    // a new log-in and its new state.
    smith = loggedIn(41, "JSmith");
    ASSERT_EQ(admin({"user", "passwd", "JSmith"}, "JSmith-changed").exitCode, 0);
    EXPECT_TRUE(becomes(41, smith, ConnectionStatus::Cleared));
    // The reason is what tells this line from the one the disabling left in the log earlier.
    EXPECT_TRUE(logged({"connection-cleared", "reason=password-changed"})) << log();
    EXPECT_EQ(logIn(41, "JSmith", "JSmith-changed").outcome, LoginOutcome::LoggedIn);

    ASSERT_EQ(admin({"user", "remove", "Guest"}).exitCode, 0);
    EXPECT_TRUE(becomes(42, guest, ConnectionStatus::Cleared));
    EXPECT_TRUE(logged({"connection-cleared", "account=Guest", "reason=account-removed"})) << log();
    EXPECT_EQ(logIn(42, "Guest", Password("Guest")).outcome, LoginOutcome::Refused);
    EXPECT_TRUE(logged({"login-refused", "account=Guest", "reason=no-such-account"})) << log();
    // Covers the refused log-ins too, which were sent with the accounts' starting passwords.
    EXPECT_EQ(log().find("secret"), std::string::npos) << "no password in the log\n" << log();
}

// An account removed while the server is down has no connection when it starts again.
TEST_F(Admin, ARemovedAccountsConnectionsDoNotOutliveARestart) {
    startServer();
    auto guest = loggedIn(43, "Guest");
    auto smith = loggedIn(44, "JSmith");
    // The server must end by itself with 0 before the account is removed, so that the change is
    // made with no server there to see it.
    ASSERT_EQ(stopServer(), 0);
    ASSERT_EQ(admin({"user", "remove", "guest"}).exitCode, 0);
    startServer();
    // The control for the next line: JSmith's connection survives the restart, so Guest's is gone
    // because of the removal and not because restarts drop connections.
    EXPECT_EQ(dw::fileserver::CheckConnection(workstation(44), smith), ConnectionStatus::Alive);
    EXPECT_NE(dw::fileserver::CheckConnection(workstation(43), guest), ConnectionStatus::Alive);
    auto list = admin({"conn", "list"});
    EXPECT_EQ(list.out.find("Guest"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("JSmith"), std::string::npos) << list.out;
}

TEST_F(Admin, ListsShowAccountsAndConnections) {
    ASSERT_EQ(admin({"user", "disable", "Guest"}).exitCode, 0);
    startServer();
    // The returned state is not needed. The connection stays open without it and is the one
    // counted in the lists below.
    loggedIn(45, "JSmith");
    auto users = admin({"user", "list"});
    ASSERT_EQ(users.exitCode, 0) << users.err;
    std::istringstream lines(users.out);
    std::string header, first, second;
    std::getline(lines, header);
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(header.rfind("NAME", 0), 0u) << users.out;
    EXPECT_NE(header.find("DISABLED"), std::string::npos);
    EXPECT_NE(header.find("LAST LOG-IN"), std::string::npos);
    EXPECT_NE(header.find("CONNECTIONS"), std::string::npos);
    // Rows come in the order in which SetUp added the accounts, JSmith before Guest, and not by
    // alphabet.
    EXPECT_EQ(first.rfind("JSmith ", 0), 0u) << users.out;
    EXPECT_NE(first.find(" no "), std::string::npos) << first;
    EXPECT_EQ(first.find("never"), std::string::npos) << first;
    // The connection count is the last column, so the line's last character is the count as long
    // as it has one digit.
    EXPECT_EQ(first.back(), '1') << first;
    EXPECT_EQ(second.rfind("Guest ", 0), 0u) << users.out;
    EXPECT_NE(second.find(" yes "), std::string::npos) << second;
    EXPECT_NE(second.find("never"), std::string::npos) << second;
    EXPECT_EQ(second.back(), '0') << second;

    auto one = admin({"user", "list", "jsmith"});
    // Two line ends: the header and the one account asked for.
    EXPECT_EQ(CountOf(one.out, "\n"), 2) << one.out;

    auto connections = admin({"conn", "list"});
    ASSERT_EQ(connections.exitCode, 0) << connections.err;
    EXPECT_NE(connections.out.find("NUMBER"), std::string::npos);
    EXPECT_NE(connections.out.find("LAST USE"), std::string::npos);
    // The spaces belong to the check: the number is padded to eight characters before the name.
    EXPECT_NE(connections.out.find("1       JSmith"), std::string::npos) << connections.out;
    EXPECT_NE(connections.out.find("127.0.0.45"), std::string::npos) << connections.out;
}

// Clearing a connection ends it on the running server; the workstation's nwlogin and nwlogout
// say plainly that it was cleared.
TEST_F(Admin, ClearedConnectionsEndAndTheirWorkstationIsTold) {
    startServer();
    // Two connections of one user and one of another, so that clearing by number and clearing by
    // user can be told apart.
    auto first = loggedIn(46, "JSmith");
    auto second = loggedIn(47, "JSmith");
    auto guest = loggedIn(48, "Guest");

    auto cleared = admin({"conn", "clear", std::to_string(first.connection)});
    ASSERT_EQ(cleared.exitCode, 0) << cleared.err;
    EXPECT_NE(cleared.out.find("(JSmith at 127.0.0.46) cleared"), std::string::npos) << cleared.out;
    // Checked without becomes(): with the server running, the command may return only after the
    // connection has ended.
    EXPECT_EQ(dw::fileserver::CheckConnection(workstation(46), first), ConnectionStatus::Cleared);
    EXPECT_EQ(dw::fileserver::CheckConnection(workstation(47), second), ConnectionStatus::Alive);
    EXPECT_TRUE(logged({"connection-cleared", "connection=" + std::to_string(first.connection), "reason=admin"}))
        << log();

    auto none = admin({"conn", "clear", "999"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("there is no connection 999"), std::string::npos) << none.err;

    auto all = admin({"conn", "clear-user", "jsmith"});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    // The user's first connection is gone already, so this one shows that clear-user reaches what
    // is left, and the next line that it stops at that user.
    EXPECT_EQ(dw::fileserver::CheckConnection(workstation(47), second), ConnectionStatus::Cleared);
    EXPECT_EQ(dw::fileserver::CheckConnection(workstation(48), guest), ConnectionStatus::Alive);

    // The workstation tools, with a login state of a cleared connection.
    const std::string windows = dir_.file("ws");
    std::filesystem::create_directory(windows);
    testsupport::WriteNetCfg(windows, "127.0.0.47", port_, "BEEF", "PreferredServer=FS3\nServerAddress=127.0.0.13\n");
    std::string problem;
    // Leaves the folder as if this workstation were still logged in on the cleared connection,
    // which is where the tools learn of it.
    ASSERT_TRUE(dw::netware::WriteLoginState(windows + "/NWSHELL.DAT", second, &problem)) << problem;
    auto logout = nwtest::RunProgram(dir_, {ProgramPath("nwlogout")}, {{"DW_WINDIR", windows}});
    EXPECT_EQ(logout.exitCode, 1);
    EXPECT_NE(logout.err.find("had been cleared by the file server"), std::string::npos) << logout.err;
    // Written again so that nwlogin starts from the same cleared connection, whatever nwlogout did
    // to the file.
    ASSERT_TRUE(dw::netware::WriteLoginState(windows + "/NWSHELL.DAT", second, &problem)) << problem;
    auto login =
        nwtest::RunProgram(dir_, {ProgramPath("nwlogin"), "JSmith"}, {{"DW_WINDIR", windows}}, "JSmith-secret\n");
    // For nwlogin the cleared connection is just a notice: it logs in anew and ends with 0, where
    // nwlogout ended with 1.
    EXPECT_EQ(login.exitCode, 0) << login.err;
    EXPECT_NE(login.err.find("was cleared by the file server"), std::string::npos) << login.err;
}

// A clear asked for while the server is down is done when it starts, before it answers.
TEST_F(Admin, AClearWaitsForTheServersNextStart) {
    startServer();
    auto guest = loggedIn(49, "Guest");
    ASSERT_EQ(stopServer(), 0);
    auto later = admin({"conn", "clear-user", "Guest"});
    // Success although no server is running: the request is kept for the next start, and the
    // message says so.
    EXPECT_EQ(later.exitCode, 0) << later.err;
    EXPECT_NE(later.out.find("will be cleared when the server next starts"), std::string::npos) << later.out;
    startServer();
    // One check without polling is enough, as the clear must be done before the server's first
    // answer, which startServer() waited for.
    EXPECT_EQ(dw::fileserver::CheckConnection(workstation(49), guest), ConnectionStatus::Cleared);
}

// A user changes their own password with nwlogin, sealed as a log-in and proving the old one;
// the account's connections elsewhere end, the asking workstation's stays.
TEST_F(Admin, UsersChangeTheirOwnPassword) {
    // With 10 as the minimum, "short-one" and its 9 characters fail below although they would pass
    // the default of 8, so the refusal shows the server's own setting at work.
    startServer({"--min-password-length", "10"});
    auto here = loggedIn(51, "JSmith");
    auto elsewhere = loggedIn(52, "JSmith");
    const std::string windows = dir_.file("ws");
    std::filesystem::create_directory(windows);
    // The same address as `here`, which makes nwlogin the asking workstation whose connection
    // stays.
    testsupport::WriteNetCfg(windows, "127.0.0.51", port_, "BEEF", "PreferredServer=FS3\nServerAddress=127.0.0.13\n");
    auto change = [&](const std::string& input) {
        return nwtest::RunProgram(dir_, {ProgramPath("nwlogin"), "--change-password", "jsmith"},
                                  {{"DW_WINDIR", windows}}, input);
    };
    struct Case {
        std::string input;
        const char* said;
    };
    // One line holds the old password and the next the new one. The third input ends after the old
    // password, so nwlogin itself finds nothing to send.
    for (const Case& c : std::vector<Case>{{"wrong-secret\nJSmith-better-secret\n", "wrong old password"},
                                           {"JSmith-secret\nshort-one\n", "refuses the new password"},
                                           {"JSmith-secret\n", "no password given"}}) {
        auto refused = change(c.input);
        EXPECT_EQ(refused.exitCode, 1) << c.input;
        EXPECT_NE(refused.err.find(c.said), std::string::npos) << refused.err;
    }
    // A wrong password is logged with the name as typed; the next line, where the old password was
    // right, has the account's stored spelling.
    EXPECT_TRUE(logged({"password-change-refused", "account=jsmith", "reason=wrong-password"})) << log();
    EXPECT_TRUE(logged({"password-change-refused", "account=JSmith", "reason=password-policy"})) << log();

    auto changed = change("JSmith-secret\nJSmith-better-secret\n");
    ASSERT_EQ(changed.exitCode, 0) << changed.err;
    EXPECT_NE(changed.out.find("Password changed for jsmith on FS3"), std::string::npos) << changed.out;
    EXPECT_TRUE(logged({"password-changed", "account=JSmith", "from=127.0.0.51"})) << log();
    EXPECT_TRUE(becomes(52, elsewhere, ConnectionStatus::Cleared));
    EXPECT_EQ(dw::fileserver::CheckConnection(workstation(51), here), ConnectionStatus::Alive);
    EXPECT_EQ(logIn(53, "JSmith", "JSmith-secret").outcome, LoginOutcome::Refused);
    EXPECT_EQ(logIn(53, "JSmith", "JSmith-better-secret").outcome, LoginOutcome::LoggedIn);
    // "better" occurs in the new password alone, which was sent twice: once with a wrong old
    // password and once with the right one.
    EXPECT_EQ(log().find("better"), std::string::npos) << log();
}

// Whoever holds the accounts file's lock does not stop the server: it gives up the change after
// a moment, logs it, and goes on answering.
TEST_F(Admin, AHeldLockDoesNotStopTheServer) {
    startServer();
    auto here = loggedIn(54, "Guest");
    std::string problem;
    // Held by the test's own process until the end of the test, so the server meets the lock for
    // as long as it tries.
    dw::fileserver::FileLock held(accounts_, &problem);
    // Without the lock the change would simply succeed and the test would say nothing about
    // waiting.
    ASSERT_TRUE(held.held()) << problem;
    auto changed = dw::fileserver::ChangePassword(workstation(54), "FS3", nwtest::Loopback(13), "Guest",
                                                  Password("Guest"), "Guest-new-secret");
    EXPECT_NE(changed.outcome, dw::fileserver::ChangeOutcome::Changed);
    EXPECT_TRUE(logged({"password-change-failed", "account=Guest", "is held by another program"})) << log();
    // An answer at this point shows that the server still serves requests while the lock is held.
    EXPECT_EQ(dw::fileserver::CheckConnection(workstation(54), here), ConnectionStatus::Alive);
}

}  // namespace
