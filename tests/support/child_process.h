// Programs run by the tests as processes of their own: started here, ended here by their
// process id, and reaped.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace testsupport {

// The full path of `program` on PATH, or "" when it is not installed.
std::string Which(const std::string& program);
// A program of this build, at the top of the build folder.
std::string BuiltProgram(const std::string& name);
// How many times `part` occurs in `text`.
int CountOf(const std::string& text, const std::string& part);
// The variables a program on a test's own X server must not inherit from the test's
// environment: the display (X or Wayland: a saver in a Wayland session would choose the
// wayland screen by default), the window of a screen saver host, and the stand-ins' DW_ settings.
bool DisplayOrDwVariable(const std::string& name);

// A child process. Its environment is this process's, less what `leaveOut` names, plus `env`;
// a program named without a folder is looked up on PATH. Its standard input is a pipe that
// stays open for send() until closeInput(); its standard output (and its standard error, but
// for an `errPath` of its own) is appended to `outPath`. It runs in a process group of its own,
// away from terminal signals meant for the test. Killed (SIGKILL) and reaped at destruction
// when still running.
class ChildProcess {
public:
    struct Options {
        std::string errPath;                               // "" sends standard error to outPath
        std::function<bool(const std::string&)> leaveOut;  // inherited variables it must not see
        int inheritFd = -1;                                // a descriptor the program keeps
    };

    ChildProcess(std::vector<std::string> argv, const std::map<std::string, std::string>& env, std::string outPath);
    ChildProcess(std::vector<std::string> argv, const std::map<std::string, std::string>& env, std::string outPath,
                 const Options& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    bool running();

    void send(const std::string& text);
    void sendLine(const std::string& line) { send(line + "\n"); }
    // The program reads the end of its input from now on.
    void closeInput();

    std::string output() const { return ReadFile(outPath_); }
    std::string errors() const { return ReadFile(errPath_); }
    // Whether `part` appears `times` times in the output within `timeoutMs`.
    bool waitOutput(const std::string& part, int timeoutMs = 20000, int times = 1) const;

    // The exit value once it has ended within `timeoutMs`; nothing when it runs on or a signal
    // ended it.
    std::optional<int> waitExit(int timeoutMs);
    // The exit value of a child already reaped that ended normally.
    std::optional<int> exitValue() const;
    // How it ended, in words, for failure messages.
    std::string howEnded() const;

    void signal(int number);
    // Asks it to end (SIGTERM) and kills it (SIGKILL) when it does not within `timeoutMs`.
    void stop(int timeoutMs = 5000);

private:
    void kill();

    std::string outPath_;
    std::string errPath_;
    pid_t pid_ = -1;
    int input_ = -1;
    bool reaped_ = false;
    int status_ = 0;
};

// The options of a program run on a test's own X server: it sees none of the test's display
// and DW_ settings, only those its `env` gives it.
inline ChildProcess::Options WithoutTestDisplay() { return {{}, DisplayOrDwVariable, -1}; }

}  // namespace testsupport
