// What the saver benchmarks share (header only): a segment of their own on loopback (a UDP
// port taken from the process id, so that concurrent runs never hear each other), the file
// server as a process of its own, desktops' Windows directories, child processes with their
// CPU time, and the saver itself running in this process on the headless screen.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "dwtest.h"
#include "host/host.h"
#include "platform/ipx/net_config.h"
#include "fileserver/server/accounts.h"
#include "fileserver/workstation/workstation_login.h"
#include "platform/netware/fileserver_client.h"
#include "platform/netware/login_state.h"
#include "tools/peersim/peer_simulator.h"
#include "win16.h"
#include "tests/support/exec_args.h"

namespace benchdesk {

using Clock = std::chrono::steady_clock;

inline std::string BuildPath(const std::string& program) { return std::string(DW_BUILD_DIR) + "/" + program; }

inline double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A fresh directory, removed at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dwbench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string sub(const std::string& name) const {
        std::filesystem::create_directories(path_ + "/" + name);
        return path_ + "/" + name;
    }

private:
    std::string path_;
};

// The segment: one UDP port, one IPX network, one file server on 127.0.60.1. The saver
// desktop is 127.0.60.2, simulated desktops start at 127.0.61.1.
struct Segment {
    uint16_t port = static_cast<uint16_t>(10000 + (::getpid() * 7 + 5) % 22000);
    std::string network = "0000BEEF";
    std::string serverName = "BENCHFS";
    std::string serverAddress = "127.0.60.1";
    std::string saverAddress = "127.0.60.2";
    std::string simBase = "127.0.61.1";

    dw::ipx::IpxConfig config(const std::string& address) const {
        std::string problem;
        return *dw::ipx::MakeIpxConfig(address, "", std::to_string(port), network, &problem);
    }
};

// The children running now. A benchmark that throws out of its function ends the program in
// std::terminate, which does not unwind the stack, so no destructor would stop them: the
// terminate handler installed with the first child kills them first.
class LiveChildren {
public:
    static LiveChildren& Instance() {
        static LiveChildren* children = new LiveChildren;
        return *children;
    }
    void add(pid_t pid) {
        std::lock_guard lock(mutex_);
        pids_.insert(pid);
        if (!handlerInstalled_) {
            handlerInstalled_ = true;
            previous_ = std::set_terminate(&LiveChildren::OnTerminate);
        }
    }
    void remove(pid_t pid) {
        std::lock_guard lock(mutex_);
        pids_.erase(pid);
    }

private:
    static void OnTerminate() {
        LiveChildren& self = Instance();
        std::terminate_handler previous = nullptr;
        {
            std::lock_guard lock(self.mutex_);
            for (pid_t pid : self.pids_) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
            self.pids_.clear();
            previous = self.previous_;
        }
        if (previous) previous();
        std::abort();
    }

    std::mutex mutex_;
    std::set<pid_t> pids_;
    bool handlerInstalled_ = false;
    std::terminate_handler previous_ = nullptr;
};

// A program running as a child process, output to /dev/null; killed at the end unless stopped.
class Child {
public:
    Child(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& env = {}) {
        testsupport::ExecArgs exec(arguments, env);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, exec.program(), &actions, nullptr, exec.argv(), exec.envp()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (pid_ < 0) throw std::runtime_error("cannot start " + arguments[0]);
        LiveChildren::Instance().add(pid_);
    }
    ~Child() {
        if (pid_ > 0 && !done_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            LiveChildren::Instance().remove(pid_);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    // Ends it with SIGTERM (SIGKILL after 10 s) and returns its CPU time in seconds.
    double stop() {
        ::kill(pid_, SIGTERM);
        rusage usage{};
        int status = 0;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (::wait4(pid_, &status, WNOHANG, &usage) != pid_) {
            if (Clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::wait4(pid_, &status, 0, &usage);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        done_ = true;
        LiveChildren::Instance().remove(pid_);
        auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }

private:
    pid_t pid_ = -1;
    bool done_ = false;
};

// Polls `done` until it holds or timeoutMs pass.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The file server as a process, with accounts of cheap hashes so that hundreds of log-ins
// stay quick (the hash cost is the server's business, not what is measured here).
class FileServerProcess {
public:
    FileServerProcess(const Segment& segment, const TempDir& dir, const std::vector<dw::peersim::SimAccount>& accounts)
        : accountsPath_(dir.path() + "/accounts") {
        dw::fileserver::AccountFile file;
        uint32_t id = 0x10001;
        for (const auto& account : accounts) {
            file.add({account.name, id++, *dw::fileserver::HashPassword(account.password, "$6$", 1000)});
        }
        std::string problem;
        if (!file.save(accountsPath_, &problem)) throw std::runtime_error(problem);
        child_ = std::make_unique<Child>(std::vector<std::string>{
            BuildPath("nwserver"), "--name", segment.serverName, "--address", segment.serverAddress, "--port",
            std::to_string(segment.port), "--network", segment.network, "--accounts", accountsPath_, "--connections",
            "2000", "--state", accountsPath_ + ".state"});
        int error = 0;
        auto asker = dw::netware::FileServerClient::Open(segment.config(segment.saverAddress), &error);
        auto address = dw::ipx::ParseIpv4(segment.serverAddress);
        if (!asker || !WaitFor([&] { return asker->find(segment.serverName, address).has_value(); }, 20000)) {
            throw std::runtime_error("the file server does not answer");
        }
    }
    Child& child() { return *child_; }

private:
    std::string accountsPath_;
    std::unique_ptr<Child> child_;
};

inline std::vector<dw::peersim::SimAccount> MakeAccounts(const std::string& prefix, size_t count) {
    std::vector<dw::peersim::SimAccount> accounts;
    for (const auto& name : dw::peersim::AccountNames(prefix, count))
        accounts.push_back({name, dw::peersim::RandomPassword()});
    return accounts;
}

// A desktop's Windows directory: NET.CFG on the segment, the saver's settings, and the shell's
// login state after logging `account` in.
inline void PrepareDesktop(const std::string& dir, const Segment& segment, const std::string& address,
                           const dw::peersim::SimAccount& account, int ncrsbPos = 0, int msrsbPos = 7,
                           const std::string& message = "Hello") {
    {
        std::ofstream net(dir + "/NET.CFG");
        net << "[IPX]\nAddress=" << address << "\nPort=" << segment.port << "\nNetwork=" << segment.network
            << "\n\n[Shell]\nPreferredServer=" << segment.serverName << "\nServerAddress=" << segment.serverAddress
            << "\n";
    }
    {
        std::ofstream ini(dir + "/CONTROL.INI");
        ini << "[Screen Saver.Driftwhorl]\nMessage=" << message << "\nNCRSBPos=" << ncrsbPos
            << "\nMSRSBPos=" << msrsbPos << "\nSound=0\nPWProtected=0\n";
    }
    ::chmod((dir + "/CONTROL.INI").c_str(), 0600);
    // On a loaded machine a log-in can miss its answer: it is tried a few times.
    for (int attempt = 1;; ++attempt) {
        auto result = dw::fileserver::LogIn(segment.config(address), segment.serverName,
                                            dw::ipx::ParseIpv4(segment.serverAddress), account.name, account.password);
        std::string problem;
        if (result.outcome == dw::fileserver::LoginOutcome::LoggedIn &&
            dw::netware::WriteLoginState(dir + "/" + dw::netware::kLoginStateFile, result.state, &problem)) {
            return;
        }
        if (attempt == 3) throw std::runtime_error("the desktop could not log in as " + account.name);
    }
}

inline dw::peersim::SimulatorOptions SimOptions(const Segment& segment, std::vector<dw::peersim::SimAccount> accounts) {
    dw::peersim::SimulatorOptions options;
    options.serverName = segment.serverName;
    options.serverAddress = dw::ipx::ParseIpv4(segment.serverAddress);
    options.port = segment.port;
    options.network = *dw::ipx::ParseNetworkNumber(segment.network);
    options.baseAddress = *dw::ipx::ParseIpv4(segment.simBase);
    options.accounts = std::move(accounts);
    return options;
}

// The saver running in this process: the platform on the headless screen, the test clock held
// at `startTick`, and the saver window made as WinMain makes it. Destroyed at the end.
class InProcessSaver {
public:
    InProcessSaver(const std::string& windowsDirectory, int width, int height, DWORD startTick = 100000) {
        hMainInstance = dwtest::StartPlatform(windowsDirectory, width, height);
        dwtest::AnswerMessageBoxes(IDOK);
        dwtest::SetTickCount(startTick);
        if (!CreateSaverWindow(hMainInstance, 0) || saverWindow == 0) {
            dwtest::StopPlatform();
            dwtest::UseRealClock();
            throw std::runtime_error("the saver window was not created");
        }
    }
    ~InProcessSaver() {
        if (IsWindow(saverWindow)) DestroyWindow(saverWindow);
        dwtest::PumpMessagesUntil([] { return false; }, 50);
        dwtest::StopPlatform();
        dwtest::UseRealClock();
    }
    InProcessSaver(const InProcessSaver&) = delete;
    InProcessSaver& operator=(const InProcessSaver&) = delete;

    HWND window() const { return saverWindow; }
};

}  // namespace benchdesk
