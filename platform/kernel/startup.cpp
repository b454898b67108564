#include "platform/kernel/startup.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/kernel/ansi_chars.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/internal/global_heap.h"
#include "platform/kernel/internal/module_table.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/unique_fd.h"
#include "platform/kernel/windows_directory.h"
#include "platform/kernel/kernel_state.h"
#include "win16/kernel.h"

namespace dw::kernel {

namespace {

// Byte 0 of the lock file serialises starting instances; byte 1 carries one shared lock per
// running instance.
constexpr off_t kStartByte = 0;
constexpr off_t kRunningByte = 1;
constexpr DWORD kMinimumInstanceBytes = 256;
constexpr DWORD kInstanceRecordBytes = 16;

bool Lock(int fd, short type, off_t byte, bool wait) {
    struct flock request {};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = byte;
    request.l_len = 1;
    while (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &request) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// Whether another open file description holds a lock that conflicts with a write lock on byte.
bool OthersHold(int fd, off_t byte) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = byte;
    probe.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0) return false;
    return probe.l_type != F_UNLCK;
}

std::string ModuleName() {
    if (const DwModuleResources* table = ModuleResources(); table && table->moduleName && *table->moduleName) {
        return table->moduleName;
    }
    std::string name = program_invocation_short_name;
    for (char& c : name) c = static_cast<char>(AnsiToUpper(static_cast<unsigned char>(c)));
    return name;
}

DWORD InstanceBytes() {
    const DwModuleResources* table = ModuleResources();
    const DWORD bytes = table ? static_cast<DWORD>(table->heapSize) + table->stackSize : 0;
    return bytes > kMinimumInstanceBytes ? bytes : kMinimumInstanceBytes;
}

}  // namespace

std::string InstanceLockPath() { return WindowsDirectory() + "/" + ModuleName() + ".lock"; }

KernelState::KernelState(const std::string& windowsDirectory) {
    SetWindowsDirectory(windowsDirectory);
    const std::string directory = WindowsDirectory();
    const std::string module = ModuleName();
    TickCount();  // the real clock counts from here at the latest

    GlobalHeap& heap = GlobalHeap::Instance();
    ModuleTable::Instance().RegisterProgram(module);
    instance_ = heap.Allocate(GMEM_FIXED | GMEM_ZEROINIT, InstanceBytes(), BlockOwner::Kernel);

    bool othersRunning = false;
    UniqueFd fd(::open((directory + "/" + module + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (fd.valid() && Lock(fd.get(), F_WRLCK, kStartByte, true)) {
        othersRunning = OthersHold(fd.get(), kRunningByte);
        Lock(fd.get(), F_RDLCK, kRunningByte, true);
        Lock(fd.get(), F_UNLCK, kStartByte, false);
        lockFd_ = std::move(fd);
    }
    if (othersRunning) previous_ = heap.Allocate(GMEM_FIXED | GMEM_ZEROINIT, kInstanceRecordBytes, BlockOwner::Kernel);
}

KernelState::~KernelState() {
    tables_.clear();
    // Closing (not unlocking) gives the lock up: a forked child that shares the open file
    // description must not take the parent's lock away with it.
    lockFd_.Reset();
    GlobalHeap& heap = GlobalHeap::Instance();
    if (previous_) heap.Free(previous_);
    if (instance_) heap.Free(instance_);
    ModuleTable::Instance().ForgetProgram();
}

KernelState* State() { return CurrentRecord<KernelState>::Get(); }

namespace {

// The record of a program that runs the kernel alone, without a platform session (dwdesk):
// Startup makes it and Shutdown destroys it. Only the main thread starts and stops the kernel.
std::unique_ptr<KernelState>& AloneRecord() {
    static auto* record = new std::unique_ptr<KernelState>;
    return *record;
}

}  // namespace

KernelStart Startup(const std::string& windowsDirectory) {
    std::unique_ptr<KernelState>& record = AloneRecord();
    record.reset();
    record = std::make_unique<KernelState>(windowsDirectory);
    return record->start();
}

void Shutdown() { AloneRecord().reset(); }

HINSTANCE CurrentInstance() {
    const KernelState* state = State();
    return state ? state->instance() : 0;
}

}  // namespace dw::kernel
