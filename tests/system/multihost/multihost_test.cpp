// Desktops on hosts of their own: network namespaces made by the test, joined by a bridge in a
// namespace of its own, with addresses in 10.213.0.0/24 that exist only inside them. The file
// server, four desktops running the saver and a simulated desktop (dwpeersim) each get a host.
// Checked: every desktop's network checks reach the others; every desktop answers a check made
// from another host with its label; a note sent from one host is shown in a balloon on another.
// Skipped, with the reason, where namespaces cannot be made. Everything made is removed again.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fileserver/server/accounts.h"
#include "platform/video/png_file.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_for.h"

namespace {

constexpr const char* kServerName = "MHFS";
constexpr const char* kNetwork = "0000D213";
constexpr const char* kBroadcast = "10.213.0.255";

std::string Program(const std::string& name) { return testsupport::BuiltProgram(name); }

std::string IpProgram() {
    for (const char* path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"}) {
        if (::access(path, X_OK) == 0) return path;
    }
    return "";
}

using testsupport::ReadFile;
using testsupport::WaitFor;
using Process = testsupport::ChildProcess;

std::string RandomPassword() {
    unsigned char bytes[12];
    while (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    }
    std::string text;
    char hex[3];
    for (unsigned char byte : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", byte);
        text += hex;
    }
    return text;
}

struct Host {
    std::string name;     // short: srv, d1, ...
    std::string ns;       // the namespace
    std::string address;  // in 10.213.0.0/24
    std::string node;     // its IPX node as dwpeersim prints it
};

// The longest run of pure cyan (the balloon's colour) in any row of the picture.
int LongestCyanRun(const dw::video::Picture& picture) {
    int longest = 0;
    for (int y = 0; y < picture.height; ++y) {
        int run = 0;
        for (int x = 0; x < picture.width; ++x) {
            run = picture.pixels[static_cast<size_t>(y) * picture.width + x] == 0x00FFFF ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

class MultiHost : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "network namespaces need root (running as uid " << ::geteuid() << ")";
        ip_ = IpProgram();
        if (ip_.empty()) GTEST_SKIP() << "the ip program (iproute2) is not installed";
        dir_ = folder_.path();
        prefix_ = "dwmh" + std::to_string(::getpid());
        bridge_ = prefix_ + "br";
        if (!ip({"netns", "add", bridge_})) {
            GTEST_SKIP() << "cannot make a network namespace here: " << ReadFile(dir_ + "/ip.out");
        }
        namespaces_.push_back(bridge_);
        ASSERT_TRUE(ip({"-n", bridge_, "link", "add", "br0", "type", "bridge"}));
        ASSERT_TRUE(ip({"-n", bridge_, "link", "set", "br0", "up"}));
        addHost("srv", "10.213.0.1");
        for (int i = 1; i <= 4; ++i) addHost("d" + std::to_string(i), "10.213.0." + std::to_string(10 + i));
        addHost("sim", "10.213.0.20");
        // The probe that makes a check of its own lives on the simulated desktop's host.
        ASSERT_TRUE(
            ip({"-n", hosts_["sim"].ns, "addr", "add", "10.213.0.21/24", "broadcast", kBroadcast, "dev", "eth0"}));
    }

    void TearDown() override {
        for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) (*it)->stop();
        processes_.clear();
        for (auto it = namespaces_.rbegin(); it != namespaces_.rend(); ++it) ip({"netns", "del", *it});
    }

    bool ip(const std::vector<std::string>& arguments) {
        std::vector<std::string> all{ip_};
        all.insert(all.end(), arguments.begin(), arguments.end());
        Process run(all, {}, dir_ + "/ip.out");
        return run.waitExit(20000) == 0;
    }

    void addHost(const std::string& name, const std::string& address) {
        Host host{name, prefix_ + name, address, ""};
        ASSERT_TRUE(ip({"netns", "add", host.ns}));
        namespaces_.push_back(host.ns);
        std::string end = "v" + name;
        ASSERT_TRUE(ip({"-n", bridge_, "link", "add", end, "type", "veth", "peer", "name", "eth0", "netns", host.ns}));
        ASSERT_TRUE(ip({"-n", bridge_, "link", "set", end, "master", "br0", "up"}));
        ASSERT_TRUE(ip({"-n", host.ns, "addr", "add", address + "/24", "broadcast", kBroadcast, "dev", "eth0"}));
        ASSERT_TRUE(ip({"-n", host.ns, "link", "set", "eth0", "up"}));
        ASSERT_TRUE(ip({"-n", host.ns, "link", "set", "lo", "up"}));
        unsigned a, b, c, d;
        std::sscanf(address.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d);
        char node[32];
        std::snprintf(node, sizeof node, "%s:0000%02X%02X%02X%02X", kNetwork, a, b, c, d);
        host.node = node;
        hosts_[name] = host;
    }

    // Starts `arguments` inside the host's namespace.
    Process& runOn(const std::string& host, std::vector<std::string> arguments,
                   const std::map<std::string, std::string>& env = {}, const std::string& input = "") {
        std::vector<std::string> all{ip_, "netns", "exec", hosts_.at(host).ns};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::string output = dir_ + "/" + host + "." + std::to_string(processes_.size()) + ".out";
        processes_.push_back(std::make_unique<Process>(all, env, output));
        processes_.back()->send(input);
        processes_.back()->closeInput();
        return *processes_.back();
    }

    // A desktop's Windows directory with NET.CFG and the saver's settings.
    std::string desktopDirectory(const std::string& host, int msrsbPos) {
        std::string dir = dir_ + "/" + host;
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "/NET.CFG") << "[IPX]\nAddress=" << hosts_[host].address << "\nBroadcast=" << kBroadcast
                                        << "\nNetwork=" << kNetwork << "\n\n[Shell]\nPreferredServer=" << kServerName
                                        << "\nServerAddress=10.213.0.1\n";
        std::ofstream(dir + "/CONTROL.INI")
            << "[Screen Saver.Driftwhorl]\nMessage=Hello\nNCRSBPos=0\nMSRSBPos=" << msrsbPos
            << "\nSound=0\nPWProtected=0\n";
        ::chmod((dir + "/CONTROL.INI").c_str(), 0600);
        return dir;
    }

    testsupport::TempFolder folder_{"dwmultihost"};
    std::string ip_, dir_, prefix_, bridge_;
    std::vector<std::string> namespaces_;
    std::map<std::string, Host> hosts_;
    std::vector<std::unique_ptr<Process>> processes_;
};

TEST_F(MultiHost, DesktopsOnSeparateHostsSeeEachOtherAndANoteReachesAnother) {
    // Accounts with fresh random passwords; nothing is built in.
    const std::vector<std::string> users{"ALICE", "Bob", "carol", "DAVE", "SIM001", "PROBE001"};
    std::map<std::string, std::string> passwords;
    dw::fileserver::AccountFile accounts;
    uint32_t id = 0x10001;
    for (const auto& user : users) {
        passwords[user] = RandomPassword();
        accounts.add({user, id++, *dw::fileserver::HashPassword(passwords[user], "$6$", 1000)});
    }
    std::string problem;
    ASSERT_TRUE(accounts.save(dir_ + "/accounts", &problem)) << problem;
    auto writeCredentials = [&](const std::string& file, const std::string& user) {
        int fd = ::open((dir_ + "/" + file).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string line = user + " " + passwords[user] + "\n";
        [[maybe_unused]] ssize_t written = ::write(fd, line.data(), line.size());
        ::close(fd);
        return dir_ + "/" + file;
    };

    const std::vector<std::string> serverCommand{
        Program("nwserver"),   "--name", kServerName,  "--address",        "10.213.0.1",
        "--network",           kNetwork, "--accounts", dir_ + "/accounts", "--state",
        dir_ + "/server-state"};
    Process& server = runOn("srv", serverCommand);
    ASSERT_TRUE(server.started());

    // Each desktop host logs in with nwlogin, once the server answers.
    std::map<std::string, std::string> labels;  // host -> its label
    std::map<std::string, std::string> windows;
    for (int i = 1; i <= 4; ++i) {
        std::string host = "d" + std::to_string(i);
        windows[host] = desktopDirectory(host, 7);
        const std::string& user = users[static_cast<size_t>(i - 1)];
        std::string output;
        bool loggedIn = WaitFor(
            [&] {
                Process& login = runOn(host, {Program("nwlogin"), std::string(kServerName) + "/" + user},
                                       {{"DW_WINDIR", windows[host]}}, passwords[user] + "\n");
                bool ok = login.waitExit(10000) == 0;
                output = login.output();
                return ok;
            },
            20000);
        ASSERT_TRUE(loggedIn) << host << ": " << output;
        // "Logged in to MHFS as NAME, connection N."
        size_t as = output.find(" as "), connection = output.find(", connection ");
        ASSERT_TRUE(as != std::string::npos && connection != std::string::npos && connection > as) << output;
        std::string number = output.substr(connection + 13);
        number = number.substr(0, number.find_first_not_of("0123456789"));
        ASSERT_FALSE(number.empty()) << output;
        labels[host] = output.substr(as + 4, connection - as - 4) + " (" + number + ")";
    }
    const std::string d1Connection =
        labels["d1"].substr(labels["d1"].find('(') + 1, labels["d1"].size() - labels["d1"].find('(') - 2);

    // The simulated desktop answers checks and sends d1 a note every second from the start.
    Process& sim = runOn("sim", {Program("dwpeersim"), "--server", kServerName, "--server-address", "10.213.0.1",
                                 "--network", kNetwork, "--broadcast", kBroadcast, "--base", "10.213.0.20",
                                 "--credentials", writeCredentials("sim.cred", "SIM001"), "--note-to", d1Connection,
                                 "--every", "1000", "--message", "Hello from the sim"});
    ASSERT_TRUE(WaitFor([&] { return sim.output().find("ready:") != std::string::npos; }, 20000)) << sim.output();

    for (int i = 1; i <= 4; ++i) {
        std::string host = "d" + std::to_string(i);
        runOn(host, {Program("driftwhorl"), "/s"},
              {{"DW_WINDIR", windows[host]},
               {"DW_VIDEO", "headless"},
               {"DW_SCREEN", "640x480"},
               {"DW_SNAPSHOT", windows[host] + "/screen.png"}});
    }

    // Every desktop's network checks reach the simulated desktop's host, and it answers them.
    for (int i = 1; i <= 4; ++i) {
        std::string host = "d" + std::to_string(i);
        std::string wanted = "type=query from=" + hosts_[host].node + " server=\"" + kServerName + "\" answered=1";
        EXPECT_TRUE(WaitFor([&] { return sim.output().find(wanted) != std::string::npos; }, 20000))
            << host << " was not heard:\n"
            << sim.output();
    }

    // A check from another host is answered by all four desktops, each with its own label.
    std::string replies;
    auto everyoneAnswers = [&] {
        Process& probe = runOn("sim", {Program("dwpeersim"), "--server", kServerName, "--server-address", "10.213.0.1",
                                       "--network", kNetwork, "--broadcast", kBroadcast, "--base", "10.213.0.21",
                                       "--credentials", writeCredentials("probe.cred", "PROBE001"), "--query",
                                       "--expect", "6", "--wait", "3000", "--quiet"});
        probe.waitExit(30000);
        replies = probe.output();
        for (int i = 1; i <= 4; ++i) {
            std::string host = "d" + std::to_string(i);
            if (replies.find("reply label=\"" + labels[host] + "\" from=" + hosts_[host].node) == std::string::npos)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(WaitFor(everyoneAnswers, 40000)) << replies;

    // d1 shows the simulated desktop's note in a balloon once the sender is in its table.
    int longest = 0;
    bool shown = WaitFor(
        [&] {
            auto picture = dw::video::ReadPng(windows["d1"] + "/screen.png");
            longest = picture ? LongestCyanRun(*picture) : 0;
            return longest >= 100;
        },
        45000);
    EXPECT_TRUE(shown) << "no balloon on d1's screen (longest cyan run " << longest << ")\n" << sim.output();
    EXPECT_NE(sim.output().find("sent note desktop=0"), std::string::npos) << sim.output();

    // The server restarts. Every desktop goes on under the label it had, and d1 still shows the
    // simulated desktop's notes: a snapshot taken more than 10 s (a balloon's time on screen)
    // after the restart shows a balloon, so a note arrived and was taken after it.
    server.stop();
    Process& restarted = runOn("srv", serverCommand);
    ASSERT_TRUE(restarted.started());
    const auto restartedAt = std::filesystem::file_time_type::clock::now();
    EXPECT_TRUE(WaitFor(everyoneAnswers, 40000)) << "after the restart:\n" << replies;
    bool shownAfter = WaitFor(
        [&] {
            std::error_code error;
            auto written = std::filesystem::last_write_time(windows["d1"] + "/screen.png", error);
            if (error || written < restartedAt + std::chrono::seconds(11)) return false;
            auto picture = dw::video::ReadPng(windows["d1"] + "/screen.png");
            return picture && LongestCyanRun(*picture) >= 100;
        },
        45000);
    EXPECT_TRUE(shownAfter) << "no balloon on d1's screen after the restart\n" << sim.output();
}

}  // namespace
