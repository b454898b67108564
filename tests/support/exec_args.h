// The argument and environment vectors for starting a built program from a test or a
// benchmark: this process's environment, less what the caller leaves out and what it sets
// anew, plus the caller's variables.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

class ExecArgs {
public:
    // `leaveOut` names inherited variables (by name) the program must not see.
    ExecArgs(std::vector<std::string> arguments, const std::map<std::string, std::string>& env,
             const std::function<bool(const std::string&)>& leaveOut = {})
        : arguments_(std::move(arguments)) {
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('='));
            if (env.count(name) || (leaveOut && leaveOut(name))) continue;
            environment_.push_back(text);
        }
        for (const auto& [name, value] : env) environment_.push_back(name + "=" + value);
        for (auto& argument : arguments_) argv_.push_back(argument.data());
        argv_.push_back(nullptr);
        for (auto& entry : environment_) envp_.push_back(entry.data());
        envp_.push_back(nullptr);
    }
    ExecArgs(const ExecArgs&) = delete;
    ExecArgs& operator=(const ExecArgs&) = delete;

    char* const* argv() const { return argv_.data(); }
    char* const* envp() const { return envp_.data(); }
    const char* program() const { return argv_[0]; }

private:
    std::vector<std::string> arguments_;
    std::vector<std::string> environment_;
    std::vector<char*> argv_;
    std::vector<char*> envp_;
};

}  // namespace testsupport
