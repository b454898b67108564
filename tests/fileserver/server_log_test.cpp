// The server's log: one line per event in the "nwserver: EVENT key=value ..." format, from a
// real nwserver process; limits told at most once a minute per cause; no password in any line.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fileserver/server/event_log.h"
#include "fileserver/workstation/workstation_login.h"
#include "tests/support/programs.h"
#include "tests/support/server_thread.h"

namespace {

using dw::fileserver::EventLog;
using dw::fileserver::LoginOutcome;
using nwtest::ProgramPath;
using testsupport::WaitFor;

// Checks the server's log at two levels. The first test drives EventLog directly and passes in the
// times, so a minute goes by without waiting; the others start a real server process, cause an
// event and search its error output. The ServerLog fixture only writes the accounts in SetUp, and
// each test calls start itself, because some need other options or a prepared state folder first.
// count reads the log as it stands, while logged waits up to kBound milliseconds, so an expected
// line is usually waited for before a count shows that no second one came.
constexpr int kBound = 20000;

TEST(EventLog, ValuesAreBareOrQuotedAndLimitsAreToldOnceAMinute) {
    // Each pair is a value and its written form. Plain letters, digits and dots stay bare; a
    // space, a quote, an equals sign or an empty value brings quotes. A newline becomes \x0A
    // inside them, so a value cannot start a log line of its own.
    const std::vector<std::pair<std::string, std::string>> values = {
        {"JSmith", "JSmith"},       {"127.0.0.1", "127.0.0.1"},
        {"J Smith", "\"J Smith\""}, {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
        {"a\nb", "\"a\\x0Ab\""},    {"", "\"\""},
        {"x=y", "\"x=y\""},
    };
    for (const auto& [value, written] : values) EXPECT_EQ(EventLog::Value(value), written) << value;

    std::ostringstream out;
    EventLog log(&out);
    const auto start = EventLog::Clock::now();
    // The first call writes its line with count=1; the other four fall inside the minute and are
    // only counted.
    for (int i = 0; i < 5; ++i) log.limit("limit", "workstation-refusals", {{"from", "127.0.0.2"}}, start);
    // Another cause has a minute of its own, so this is written at once.
    log.limit("limit", "account-refusals", {}, start);
    log.limit("limit", "workstation-refusals", {}, start + std::chrono::seconds(59));
    // The minute is over: 4 held back at the start, 1 at 59 seconds and this one make count=6. The
    // line carries this call's address, not that of an earlier one.
    log.limit("limit", "workstation-refusals", {{"from", "127.0.0.3"}}, start + std::chrono::seconds(61));
    EXPECT_EQ(out.str(),
              "nwserver: limit cause=workstation-refusals count=1 from=127.0.0.2\n"
              "nwserver: limit cause=account-refusals count=1\n"
              "nwserver: limit cause=workstation-refusals count=6 from=127.0.0.3\n");
}

class ServerLog : public ::testing::Test {
protected:
    void SetUp() override {
        accounts_ = dir_.file("accounts");
        nwtest::WriteAccounts(accounts_, {{"JSmith", "JSmith-secret"}, {"Guest", "Guest-secret"}});
    }
    // Called again after stop, this replaces the Program object, so log() then shows only the new
    // process's lines.
    void start(std::vector<std::string> more = {}) {
        server_ = nwtest::StartNwserver(dir_, "FS4", "127.0.0.14", port(), accounts_, dir_.file("state"), more);
        ASSERT_TRUE(nwtest::ServerThread::Answers("FS4", nwtest::Loopback(14), nwtest::WorkstationConfig(50, port_)))
            << log();
    }
    int stop() {
        server_->signal(SIGTERM);
        return server_->wait().exitCode;
    }
    std::string port() const { return std::to_string(port_); }
    std::string log() const { return server_ ? server_->errors() : ""; }
    // Counts the lines that hold every one of the parts, in whatever order; parts found on
    // different lines do not add up to a match.
    int count(const std::vector<std::string>& parts) const {
        std::istringstream lines(log());
        int found = 0;
        for (std::string line; std::getline(lines, line);) {
            bool all = true;
            for (const std::string& part : parts) all = all && line.find(part) != std::string::npos;
            found += all;
        }
        return found;
    }
    // Returns as soon as at least that many lines are there, so a check for exactly one needs
    // count afterwards.
    bool logged(const std::vector<std::string>& parts, int times = 1) const {
        return WaitFor([&] { return count(parts) >= times; }, kBound);
    }
    dw::fileserver::LoginResult logIn(int host, const std::string& user, const std::string& password) {
        return dw::fileserver::LogIn(nwtest::WorkstationConfig(host, port_), "FS4", nwtest::Loopback(14), user,
                                     password);
    }

    testsupport::TempFolder dir_;
    uint16_t port_ = nwtest::TestPort(6);
    std::string accounts_;
    std::unique_ptr<nwtest::Program> server_;
};

TEST_F(ServerLog, EveryLineIsOneEventInOneFormat) {
    start();
    auto granted = logIn(51, "jsmith", "JSmith-secret");
    ASSERT_EQ(granted.outcome, LoginOutcome::LoggedIn);
    EXPECT_EQ(logIn(52, "JSmith", "wrong-secret").outcome, LoginOutcome::Refused);
    EXPECT_EQ(logIn(52, "Nobody Here", "Guest-secret").outcome, LoginOutcome::Refused);
    ASSERT_TRUE(dw::fileserver::LogOut(nwtest::WorkstationConfig(51, port_), granted.state));
    // With the process ended the log is complete, so the counts below can be exact without
    // waiting.
    ASSERT_EQ(stop(), 0);

    const std::string first = log();
    EXPECT_EQ(count({"nwserver: key-made fingerprint="}), 1) << first;
    EXPECT_EQ(count({"nwserver: started server=FS4 address=127.0.0.14 port=" + port() + " network=0000BEEF"}), 1)
        << first;
    EXPECT_EQ(count({"nwserver: login-granted account=JSmith connection=1 from=127.0.0.51"}), 1) << first;
    EXPECT_EQ(count({"nwserver: login-refused account=JSmith from=127.0.0.52 reason=wrong-password"}), 1) << first;
    EXPECT_EQ(count({"nwserver: login-refused account=\"Nobody Here\" from=127.0.0.52 reason=no-such-account"}), 1)
        << first;
    EXPECT_EQ(count({"nwserver: logout account=JSmith connection=1 from=127.0.0.51"}), 1) << first;
    EXPECT_EQ(count({"nwserver: stopped"}), 1) << first;
    std::istringstream lines(first);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.rfind("nwserver: ", 0), 0u) << line;
        // Both right passwords and the wrong one contain this word, so one search covers them all.
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    }

    // The key is made once: a restart with the same state folder keeps it.
    start();
    EXPECT_TRUE(logged({"nwserver: started"}));
    EXPECT_EQ(count({"key-made"}), 0) << log();
}

// A flood of refusals from one workstation, then one account from many: each limit is told at
// once and then held back for the minute, however many times it is reached meanwhile.
TEST_F(ServerLog, LimitsAreToldOncePerCauseAMinute) {
    start();
    // Five refusals are checked and logged, the sixth reaches the limit and writes its line, the
    // seventh and eighth are only counted.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(logIn(53, "Guest", "wrong-secret").outcome, LoginOutcome::Refused);
    EXPECT_TRUE(logged({"nwserver: limit cause=workstation-refusals count=1 from=127.0.0.53"})) << log();
    EXPECT_EQ(count({"cause=workstation-refusals"}), 1) << log();
    EXPECT_EQ(count({"login-refused"}), 5) << "the sixth and later were refused without a check\n" << log();

    // Twelve tries in all, but only three from each workstation: fewer than the five that a
    // workstation gets checked, so the account's limit is the one reached.
    for (int host = 60; host < 64; ++host) logIn(host, "JSmith", "wrong-secret");
    for (int host = 60; host < 64; ++host) logIn(host, "JSmith", "wrong-secret");
    for (int host = 60; host < 64; ++host) logIn(host, "JSmith", "wrong-secret");
    EXPECT_TRUE(logged({"nwserver: limit cause=account-refusals count=1 account=JSmith"})) << log();
    EXPECT_EQ(count({"cause=account-refusals"}), 1) << log();
}

TEST_F(ServerLog, AFullTableIsLogged) {
    start({"--connections", "1"});
    ASSERT_EQ(logIn(54, "JSmith", "JSmith-secret").outcome, LoginOutcome::LoggedIn);
    EXPECT_EQ(logIn(55, "Guest", "Guest-secret").outcome, LoginOutcome::ServerFull);
    EXPECT_EQ(logIn(56, "Guest", "Guest-secret").outcome, LoginOutcome::ServerFull);
    EXPECT_TRUE(logged({"nwserver: table-full cause=table-full count=1 capacity=1 account=Guest from=127.0.0.55"}))
        << log();
    EXPECT_EQ(count({"table-full"}), 1) << log();
}

// A state folder the server cannot trust stops it at start, with a line that says why.
TEST_F(ServerLog, RefusedStateAndAccountsAreLogged) {
    std::filesystem::create_directory(dir_.file("state"));
    std::ofstream(dir_.file("state") + "/connections") << "1:JSmith:garbage\n";
    // Run to its end instead of through start(), which would wait for an answer this server never
    // gives.
    auto refused = nwtest::RunProgram(dir_, {ProgramPath("nwserver"), "--name", "FS4", "--address", "127.0.0.14",
                                             "--port", port(), "--accounts", accounts_, "--state", dir_.file("state")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("nwserver: state-refused problem=\""), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("connections line 1 is not a connection of this server"), std::string::npos)
        << refused.err;

    std::filesystem::remove(dir_.file("state") + "/connections");
    start();
    std::ofstream(accounts_, std::ios::app) << "broken line\n";
    EXPECT_TRUE(logged({"nwserver: accounts-refused problem=", "line 3 is not NAME:OBJECTID:HASH"})) << log();
    EXPECT_EQ(logIn(57, "JSmith", "JSmith-secret").outcome, LoginOutcome::LoggedIn) << "the accounts read before";
}

// Trouble after the start is logged and the server goes on: its address taken by another
// server, a table it cannot write (a folder where its connections file goes; the suite may run
// as root, whom modes do not stop), clear requests it must not trust.
TEST_F(ServerLog, AddressTakenUnsavedStateAndRefusedClearRequestsAreLogged) {
    start();
    // It gets a state folder of its own, so the refusal comes from the taken address and not from
    // a shared folder.
    auto second = nwtest::RunProgram(dir_, {ProgramPath("nwserver"), "--name", "FS5", "--address", "127.0.0.14",
                                            "--port", port(), "--accounts", accounts_, "--state", dir_.file("state2")});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.err.find("nwserver: address-refused address=127.0.0.14 port=" + port()), std::string::npos)
        << second.err;

    const std::string connections = dir_.file("state") + "/connections";
    std::filesystem::remove(connections);
    // The folder is not empty, so neither renaming a file onto it nor removing it plainly can
    // succeed.
    std::filesystem::create_directories(connections + "/in-the-way");
    auto granted = logIn(58, "JSmith", "JSmith-secret");
    EXPECT_EQ(granted.outcome, LoginOutcome::LoggedIn) << "the table lives on in memory";
    EXPECT_TRUE(logged({"nwserver: state-unsaved problem=", "effect=\"not kept across a restart\""})) << log();

    const std::string requests = dir_.file("state") + "/clear-requests";
    // Names the first connection, the one just granted; the Alive request at the end shows that it
    // was not cleared.
    std::ofstream(requests) << "connection 1\n";
    std::filesystem::permissions(requests, std::filesystem::perms::others_write, std::filesystem::perm_options::add);
    EXPECT_TRUE(logged({"nwserver: clear-requests-refused problem=", "writable by others"})) << log();
    // Looked at again every second (three times here), told once.
    EXPECT_FALSE(WaitFor([&] { return count({"clear-requests-refused"}) >= 2; }, 3500)) << log();
    auto alive = nwtest::AskAs(nwtest::WorkstationConfig(58, port_), granted.state, dw::netware::Function::Alive);
    EXPECT_TRUE(alive && alive->completion == dw::netware::Completion::Ok)
        << "a request nobody may trust cleared nothing";
}

}  // namespace
