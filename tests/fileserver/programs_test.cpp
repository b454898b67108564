// nwserver, nwlogin and nwlogout as a person runs them: separate processes on loopback.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "tests/support/files.h"
#include "tests/support/programs.h"
#include "tests/support/server_thread.h"

namespace {

using nwtest::ProgramPath;
using nwtest::RunProgram;

class Programs : public ::testing::Test {
protected:
    void SetUp() override {
        workstationDir_ = dir_.path() + "/ws";
        std::filesystem::create_directory(workstationDir_);
        accounts_ = dir_.file("accounts");
        auto added = RunProgram(dir_, {ProgramPath("nwserver"), "--accounts", accounts_, "--add-user", "JSmith"}, {},
                                "letmein-please\n");
        ASSERT_EQ(added.exitCode, 0) << added.err;
        startServer("state");
    }

    // The state folder decides which key the server has: the same name again keeps the key, a
    // fresh name gives a server with another key under the same server name and address.
    void startServer(const std::string& state) {
        // The new process starts before the old Program object is released, so the caller must
        // have ended the old server already, or the new one finds its port taken.
        server_ = std::make_unique<nwtest::Program>(
            dir_,
            std::vector<std::string>{ProgramPath("nwserver"), "--name", "FS2", "--address", "127.0.0.12", "--port",
                                     std::to_string(port_), "--network", "BEEF", "--accounts", accounts_, "--state",
                                     dir_.file(state)},
            std::map<std::string, std::string>{});
        ASSERT_TRUE(nwtest::ServerThread::Answers("FS2", nwtest::Loopback(12), nwtest::WorkstationConfig(30, port_)));
    }

    // Runs a workstation tool with this test's Windows directory.
    nwtest::ProgramResult tool(std::vector<std::string> arguments, const std::string& input = "") {
        return RunProgram(dir_, std::move(arguments), {{"DW_WINDIR", workstationDir_}}, input);
    }
    std::string statePath() const { return workstationDir_ + "/NWSHELL.DAT"; }

    testsupport::TempFolder dir_;
    uint16_t port_ = nwtest::TestPort(2);
    std::string workstationDir_;
    std::string accounts_;
    std::unique_ptr<nwtest::Program> server_;
};

TEST_F(Programs, AddUserKeepsAHashOnlyInAPrivateFile) {
    struct stat info {};
    ASSERT_EQ(::stat(accounts_.c_str(), &info), 0);
    // The mask drops the file type bits; 0600 leaves reading and writing to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string text = testsupport::ReadFile(accounts_);
    EXPECT_EQ(text.find("letmein-please"), std::string::npos);
    EXPECT_NE(text.find("JSmith:"), std::string::npos);
}

TEST_F(Programs, LoginWritesThePrivateStateAndLogoutRemovesIt) {
    // No ServerAddress is set here, so the tool has to find FS2 by its name.
    testsupport::WriteNetCfg(workstationDir_, "127.0.0.31", port_, "BEEF", "PreferredServer=FS2\n");
    auto wrong = tool({ProgramPath("nwlogin"), "jsmith"}, "wrong\n");
    EXPECT_NE(wrong.exitCode, 0);
    EXPECT_NE(wrong.err.find("wrong password"), std::string::npos) << wrong.err;
    // No log-in came before, so a state file here could only come from the refused one.
    EXPECT_FALSE(std::filesystem::exists(statePath()));

    auto login = tool({ProgramPath("nwlogin"), "jsmith"}, "letmein-please\n");
    ASSERT_EQ(login.exitCode, 0) << login.err;
    // Typed as jsmith, shown as JSmith: case does not matter in the name given, and the account's
    // own spelling is reported.
    EXPECT_NE(login.out.find("JSmith"), std::string::npos) << login.out;
    struct stat info {};
    ASSERT_EQ(::stat(statePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    auto logout = tool({ProgramPath("nwlogout")});
    EXPECT_EQ(logout.exitCode, 0) << logout.err;
    EXPECT_FALSE(std::filesystem::exists(statePath()));
    auto again = tool({ProgramPath("nwlogout")});
    EXPECT_NE(again.exitCode, 0);
    EXPECT_NE(again.err.find("not logged in"), std::string::npos);
}

TEST_F(Programs, LoginFindsTheServerAtItsConfiguredAddressOrByName) {
    testsupport::WriteNetCfg(workstationDir_, "127.0.0.32", port_, "BEEF",
                             "PreferredServer=FS2\nServerAddress=127.0.0.12\n");
    EXPECT_EQ(tool({ProgramPath("nwlogin"), "jsmith"}, "letmein-please\n").exitCode, 0);
    EXPECT_EQ(tool({ProgramPath("nwlogin"), "fs2/JSMITH"}, "letmein-please\n").exitCode, 0);
    // The configured address still leads to FS2, but a server named in the command must not be
    // replaced by the preferred one.
    auto missing = tool({ProgramPath("nwlogin"), "NOSUCH/jsmith"}, "letmein-please\n");
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_NE(missing.err.find("NOSUCH was not found"), std::string::npos) << missing.err;
}

// The server's key is pinned at the first log-in; a server with another key under that name
// gets no password until the known key is removed on purpose.
TEST_F(Programs, AServerWithAnotherKeyIsRefusedUntilTheKnownKeyIsRemoved) {
    testsupport::WriteNetCfg(workstationDir_, "127.0.0.33", port_, "BEEF",
                             "PreferredServer=FS2\nServerAddress=127.0.0.12\n");
    ASSERT_EQ(tool({ProgramPath("nwlogin"), "jsmith"}, "letmein-please\n").exitCode, 0);
    const std::string known = workstationDir_ + "/KNOWNSRV.DAT";
    struct stat info {};
    ASSERT_EQ(::stat(known.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    auto again = tool({ProgramPath("nwlogin"), "jsmith"}, "letmein-please\n");
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.err, "") << "no second connection to log out of, no warning";

    server_->signal(SIGTERM);
    ASSERT_EQ(server_->wait().exitCode, 0);
    startServer("another-state");
    // Name, address, accounts and password are all as before, so only the key can cause this
    // refusal.
    auto refused = tool({ProgramPath("nwlogin"), "jsmith"}, "letmein-please\n");
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.err.find(known), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("This may be an attack"), std::string::npos) << refused.err;

    // Without the file the next log-in counts as a first one and pins the key the server has now.
    std::filesystem::remove(known);
    EXPECT_EQ(tool({ProgramPath("nwlogin"), "jsmith"}, "letmein-please\n").exitCode, 0);
}

// A key made with `nwserver key new` is vouched for by the key before it: a workstation that
// pinned the old key takes the new one at its next log-in and says so, once.
TEST_F(Programs, ANewKeyVouchedForByTheOldOneIsTakenOnce) {
    testsupport::WriteNetCfg(workstationDir_, "127.0.0.34", port_, "BEEF",
                             "PreferredServer=FS2\nServerAddress=127.0.0.12\n");
    ASSERT_EQ(tool({ProgramPath("nwlogin"), "jsmith"}, "letmein-please\n").exitCode, 0);
    const std::string known = workstationDir_ + "/KNOWNSRV.DAT";
    const std::string pinned = testsupport::ReadFile(known);

    auto made = RunProgram(dir_, {ProgramPath("nwserver"), "--state", dir_.file("state"), "key", "new"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_NE(made.out.find("New key "), std::string::npos) << made.out;
    server_->signal(SIGTERM);
    ASSERT_EQ(server_->wait().exitCode, 0);
    startServer("state");
    EXPECT_TRUE(testsupport::WaitFor([&] {
        return server_->errors().find("nwserver: key-changed fingerprint=") != std::string::npos;
    })) << server_->errors();

    auto first = tool({ProgramPath("nwlogin"), "jsmith"}, "letmein-please\n");
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_NE(first.err.find("has a new key"), std::string::npos) << first.err;
    // The new key must replace the pinned one, or the next log-in would tell of it again.
    EXPECT_NE(testsupport::ReadFile(known), pinned);
    auto second = tool({ProgramPath("nwlogin"), "jsmith"}, "letmein-please\n");
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.err, "") << "told once";

    // A server whose key no known key vouches for is still refused, as a possible attack.
    server_->signal(SIGTERM);
    ASSERT_EQ(server_->wait().exitCode, 0);
    startServer("a-stranger's-state");
    // The pin now holds the vouched key; having taken one change must not make the tool accept an
    // unrelated key.
    auto stranger = tool({ProgramPath("nwlogin"), "jsmith"}, "letmein-please\n");
    EXPECT_NE(stranger.exitCode, 0);
    EXPECT_NE(stranger.err.find("This may be an attack"), std::string::npos) << stranger.err;
}

TEST_F(Programs, ServerEndsOnSigtermAndEveryProgramHasHelp) {
    server_->signal(SIGTERM);
    // Exit code 0 shows that the program handled the signal and ended by itself; the signal's
    // default action would have killed it.
    EXPECT_EQ(server_->wait().exitCode, 0);
    for (const char* program : {"nwserver", "nwlogin", "nwlogout"}) {
        // The server is gone and this test wrote no network configuration, so help must work
        // without either.
        auto help = tool({ProgramPath(program), "--help"});
        EXPECT_EQ(help.exitCode, 0) << program;
        EXPECT_NE(help.out.find("Usage: "), std::string::npos) << program;
    }
}

}  // namespace
