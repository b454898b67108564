// Starting the kernel for a program: its Windows directory, its instance, and whether another
// instance of it is running.
#pragma once

#include <string>

#include "win16/types.h"

namespace dw::kernel {

struct KernelStart {
    HINSTANCE instance;
    HINSTANCE previous;  // nonzero while another process runs the same module on this directory
};

// Makes `windowsDirectory` the Windows directory (creating it if needed), registers the
// program's module (named by its resources, else by its executable) and gives it an instance.
// Every running instance holds a shared lock on "<MODULE>.lock" in the Windows directory for
// the life of its process (or until Shutdown); `previous` is nonzero when such a lock was
// already held by another process. The locks are open-file-description locks, so they go with
// the process that holds them, however it ends. Calling Startup again shuts down first.
KernelStart Startup(const std::string& windowsDirectory);
void Shutdown();

// The instance lock file of the running program ("<WINDOWS>/<MODULE>.lock"); bytes 0 and 1 are
// the kernel's, later bytes free for the program's platform to lock.
std::string InstanceLockPath();

// The instance handle given by the last Startup, 0 when not started.
HINSTANCE CurrentInstance();

}  // namespace dw::kernel
