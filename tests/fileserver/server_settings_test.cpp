// nwserver's settings as the service gives them: an option left empty is refused, not taken as a
// value, and a server started before its accounts file exists says so once.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/desk_login.h"
#include "tests/support/programs.h"
#include "tests/support/server_thread.h"
#include "tests/support/wait_for.h"

namespace {

using nwtest::ProgramPath;
using nwtest::RunProgram;

// Every option with a value, given empty in both spellings: refused with exit value 2, naming the
// option, before anything is started or written.
TEST(ServerSettings, AnEmptyValueIsRefusedNamingItsOption) {
    testsupport::TempFolder dir;
    const std::vector<std::string> valid = {
        "--name",    "FS",   "--address",  "127.0.0.14",         "--port",  "21399",
        "--network", "BEEF", "--accounts", dir.file("accounts"), "--state", dir.file("state")};
    for (const char* option :
         {"name", "address", "port", "network", "broadcast", "connections", "idle-limit", "state", "accounts"}) {
        for (bool joined : {false, true}) {
            SCOPED_TRACE(std::string(option) + (joined ? " joined" : " apart"));
            std::vector<std::string> arguments = {ProgramPath("nwserver")};
            arguments.insert(arguments.end(), valid.begin(), valid.end());
            if (joined) {
                arguments.push_back(std::string("--") + option + "=");
            } else {
                arguments.push_back(std::string("--") + option);
                arguments.push_back("");
            }
            auto run = RunProgram(dir, arguments);
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_NE(run.err.find(std::string("--") + option + " has an empty value"), std::string::npos) << run.err;
        }
    }
    auto adding =
        RunProgram(dir, {ProgramPath("nwserver"), "--accounts", dir.file("accounts"), "--add-user", ""}, {}, "pw\n");
    EXPECT_EQ(adding.exitCode, 2) << adding.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("accounts")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("state")));
}

// An idle limit is a number of 1 or more and its unit; anything else is refused before the start.
TEST(ServerSettings, AnIdleLimitWithoutAUnitOrOutOfRangeIsRefused) {
    testsupport::TempFolder dir;
    for (const char* limit : {"7", "0d", "7w", "-1d", "d", "1.5h", "4000y", "99999999d"}) {
        auto run =
            RunProgram(dir, {ProgramPath("nwserver"), "--name", "FS", "--address", "127.0.0.14", "--port", "21399",
                             "--accounts", dir.file("accounts"), "--state", dir.file("state"), "--idle-limit", limit});
        EXPECT_EQ(run.exitCode, 2) << limit;
        EXPECT_NE(run.err.find("--idle-limit must be"), std::string::npos) << limit << ": " << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("state")));
}

// With no accounts file every log-in is refused: said once at start, not at each refusal; an
// account added afterwards logs in without a restart.
TEST(ServerSettings, AMissingAccountsFileIsSaidOnceAtStart) {
    testsupport::TempFolder dir;
    const uint16_t port = nwtest::TestPort(11);
    const std::string accounts = dir.file("accounts");
    nwtest::Program server(
        dir,
        {ProgramPath("nwserver"), "--name", "FS3", "--address", "127.0.0.13", "--port", std::to_string(port),
         "--network", "BEEF", "--accounts", accounts, "--state", dir.file("state")},
        {});
    ASSERT_TRUE(nwtest::ServerThread::Answers("FS3", nwtest::Loopback(13), nwtest::WorkstationConfig(33, port)));

    const std::string windows = dir.path() + "/ws";
    std::filesystem::create_directory(windows);
    testsupport::WriteNetCfg(windows, "127.0.0.33", port, "BEEF", "PreferredServer=FS3\n");
    const std::map<std::string, std::string> env = {{"DW_WINDIR", windows}};
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_NE(RunProgram(dir, {ProgramPath("nwlogin"), "jsmith"}, env, "letmein-now\n").exitCode, 0);
    ASSERT_EQ(
        RunProgram(dir, {ProgramPath("nwserver"), "--accounts", accounts, "--add-user", "JSmith"}, {}, "letmein-now\n")
            .exitCode,
        0);
    nwtest::ProgramResult login;
    EXPECT_TRUE(testsupport::WaitFor(
        [&] {
            return (login = RunProgram(dir, {ProgramPath("nwlogin"), "jsmith"}, env, "letmein-now\n")).exitCode == 0;
        },
        20000))
        << login.err;

    server.signal(SIGTERM);
    const nwtest::ProgramResult stopped = server.wait();
    EXPECT_EQ(stopped.exitCode, 0);
    const std::string said = accounts + " does not exist yet: every log-in is refused";
    const size_t first = stopped.err.find(said);
    ASSERT_NE(first, std::string::npos) << stopped.err;
    EXPECT_EQ(stopped.err.find(said, first + 1), std::string::npos) << "said more than once:\n" << stopped.err;
    EXPECT_LT(first, stopped.err.find(" at 127.0.0.13 port ")) << "said before the start line:\n" << stopped.err;
}

}  // namespace
