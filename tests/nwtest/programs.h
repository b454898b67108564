// Running the built programs (nwserver, nwlogin, nwlogout) as processes of their own.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "exec_args.h"
#include "nwtest.h"

namespace nwtest {

// Starts a program with its standard streams redirected, waits for it under a time limit and
// returns its exit code with what it wrote. RunProgram does this in one call; a test that must
// signal the program while it runs holds a Program and calls wait itself. Output goes through
// files, so nobody has to drain a pipe meanwhile.
inline std::string ProgramPath(const std::string& name) { return std::string(DW_BUILD_DIR) + "/" + name; }

struct ProgramResult {
    // Stays -1 on a timeout and also when a signal ended the program; 127 can mean that execve
    // failed in the child.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A started program: standard input from `input`, output to files of `dir`.
class Program {
public:
    Program(const TempDir& dir, std::vector<std::string> arguments, const std::map<std::string, std::string>& env,
            const std::string& input = "")
        : outPath_(dir.file("out." + std::to_string(++counter_))), errPath_(dir.file("err." + std::to_string(counter_))) {
        // Everything the child needs is made before fork: it only redirects and executes.
        ExecArgs exec(std::move(arguments), env);
        int in[2];
        if (::pipe(in) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            int out = ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, 1);
            ::dup2(err, 2);
            ::close(in[1]);
            ::execve(exec.program(), exec.argv(), exec.envp());
            ::_exit(127);
        }
        ::close(in[0]);
        [[maybe_unused]] ssize_t written = ::write(in[1], input.data(), input.size());
        ::close(in[1]);
    }
    ~Program() {
        if (pid_ > 0 && !finished_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    void signal(int number) { ::kill(pid_, number); }

    // Waits up to timeoutMs for the program to end; exitCode -1 when it did not.
    ProgramResult wait(int timeoutMs = 20000) {
        ProgramResult result;
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the program runs and its pid once it is reaped.
        // finished_ then keeps the destructor from signalling a pid that the system may have given
        // away again.
        finished_ = WaitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, timeoutMs);
        if (finished_ && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        result.out = Read(outPath_);
        result.err = Read(errPath_);
        return result;
    }

private:
    static std::string Read(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static inline int counter_ = 0;
    // The order matters: the initializer of outPath_ increments counter_ and that of errPath_
    // reads the result, so the first program gets out.1 and err.1.
    std::string outPath_, errPath_;
    pid_t pid_ = -1;
    bool finished_ = false;
};

inline ProgramResult RunProgram(const TempDir& dir, std::vector<std::string> arguments,
                         const std::map<std::string, std::string>& env = {}, const std::string& input = "") {
    Program program(dir, std::move(arguments), env, input);
    return program.wait();
}

}  // namespace nwtest
