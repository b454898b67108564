// dwimpairer (tests/support/impairer.cpp) run by a test: a bad network between the workstations
// and a file server. The workstations are pointed at `listen` (the server's address with
// another port, so that the server's node is what they expect); it forwards to `server`.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace testsupport {

class ImpairedLink {
public:
    // `impairments` are dwimpairer's options ("--drop", "20", ...); every datagram is logged.
    ImpairedLink(const std::string& listen, const std::string& server, const std::vector<std::string>& impairments,
                 const std::string& outPath) {
        std::vector<std::string> arguments{BuiltProgram("dwimpairer"), "--listen", listen, "--server", server, "--log"};
        arguments.insert(arguments.end(), impairments.begin(), impairments.end());
        process_ = std::make_unique<ChildProcess>(arguments, std::map<std::string, std::string>{}, outPath);
        ready_ = process_->started() && process_->waitOutput("ready", 20000);
    }

    bool ready() const { return ready_; }
    // Datagrams that came from the workstations so far.
    int sentUp() const { return Count("up "); }
    std::string output() const { return process_->output(); }

private:
    int Count(const std::string& what) const {
        std::string text = process_->output();
        int count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
        return count;
    }

    std::unique_ptr<ChildProcess> process_;
    bool ready_ = false;
};

}  // namespace testsupport
