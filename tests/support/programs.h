// Running the built programs (nwserver, nwlogin, nwlogout) as processes of their own, with
// their standard output and standard error kept apart.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace nwtest {

inline std::string ProgramPath(const std::string& name) { return testsupport::BuiltProgram(name); }

struct ProgramResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A started program: standard input from `input`, output to files of `dir`.
class Program {
public:
    Program(const testsupport::TempFolder& dir, std::vector<std::string> arguments,
            const std::map<std::string, std::string>& env, const std::string& input = "")
        : Program(dir, std::move(arguments), env, input, std::to_string(++counter_)) {}

    void signal(int number) { child_.signal(number); }
    bool running() { return child_.running(); }
    // What it has written to standard error so far.
    std::string errors() const { return child_.errors(); }

    // Waits up to timeoutMs for the program to end; exitCode -1 when it did not.
    ProgramResult wait(int timeoutMs = 20000) {
        ProgramResult result;
        result.exitCode = child_.waitExit(timeoutMs).value_or(-1);
        result.out = child_.output();
        result.err = child_.errors();
        return result;
    }

private:
    Program(const testsupport::TempFolder& dir, std::vector<std::string> arguments,
            const std::map<std::string, std::string>& env, const std::string& input, const std::string& number)
        : child_(std::move(arguments), env, dir.file("out." + number), {dir.file("err." + number), {}, -1}) {
        child_.send(input);
        child_.closeInput();
    }

    static inline int counter_ = 0;
    testsupport::ChildProcess child_;
};

inline ProgramResult RunProgram(const testsupport::TempFolder& dir, std::vector<std::string> arguments,
                                const std::map<std::string, std::string>& env = {}, const std::string& input = "") {
    Program program(dir, std::move(arguments), env, input);
    return program.wait();
}

// The built nwserver serving as `name` at `address`:`port` on network BEEF, with the accounts
// file and state folder given and `more` arguments after them.
inline std::unique_ptr<Program> StartNwserver(const testsupport::TempFolder& dir, const std::string& name,
                                              const std::string& address, const std::string& port,
                                              const std::string& accounts, const std::string& state,
                                              const std::vector<std::string>& more = {}) {
    std::vector<std::string> arguments{ProgramPath("nwserver"),
                                       "--name",
                                       name,
                                       "--address",
                                       address,
                                       "--port",
                                       port,
                                       "--network",
                                       "BEEF",
                                       "--accounts",
                                       accounts,
                                       "--state",
                                       state};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return std::make_unique<Program>(dir, arguments, std::map<std::string, std::string>{});
}

}  // namespace nwtest
