// What the kernel keeps for one session: the program's instance, the previous-instance lock and
// the tables of the session. Made by the platform session (or by Startup for a program that runs
// the kernel alone) and destroyed at its end.
//
// The kernel's memory is not in it: the global heap with its selectors and aliases, the
// procedure instances, the loaded resources and the module table belong to the process. Tests
// of one stand-in allocate before any session and after the last, the saver's globals free
// their blocks after a session has ended, and a handle of a heap that had gone with its session
// could be taken for a block of the next one.
#pragma once

#include <string>

#include "platform/kernel/session_tables.h"
#include "platform/kernel/startup.h"
#include "platform/kernel/unique_fd.h"
#include "win16/types.h"

namespace dw::kernel {

class KernelState {
public:
    // What Startup does (kernel/startup.h): the Windows directory, the program's module, its
    // instance and the previous-instance lock.
    explicit KernelState(const std::string& windowsDirectory);
    KernelState(const KernelState&) = delete;
    KernelState& operator=(const KernelState&) = delete;
    // Gives up the lock, frees the instance and forgets the program's module.
    ~KernelState();

    KernelStart start() const { return KernelStart{instance_, previous_}; }
    HINSTANCE instance() const { return instance_; }
    template <class T>
    T& table() {
        return tables_.get<T>();
    }

private:
    CurrentRecord<KernelState> current_{this};
    SessionTables tables_;
    UniqueFd lockFd_;
    HINSTANCE instance_ = 0;
    HINSTANCE previous_ = 0;
};

// The kernel record of the running session, null when none runs.
KernelState* State();

}  // namespace dw::kernel
