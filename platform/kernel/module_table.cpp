/*
 * Keeps two module handles for GetModuleHandle and GetProcAddress: the running program's, set by
 * RegisterProgram, and that of a Pen Windows module which exists only while SetPenWindowsPresent
 * has switched it on. A handle is a small zeroed block from the global heap. The pen module has
 * one entry, RegisterPenApp; calls to it come back through RecordPenRegistration and are kept for
 * tests to read. The public methods take mutex_, so that one table serves all threads.
 */
#include "platform/kernel/internal/module_table.h"

#include <type_traits>

#include "platform/kernel/ansi_chars.h"
#include "platform/kernel/internal/global_heap.h"
#include "platform/kernel/pen_windows.h"
#include "platform/kernel/internal/proc_instances.h"
#include "win16/extensions.h"
#include "win16/kernel.h"

namespace dw::kernel {

namespace {

constexpr DWORD kModuleDatabaseBytes = 64;
constexpr const char* kPenModuleName = "PENWIN";

// A module may be asked for by its name or its file name.
bool NamesModule(LPCSTR asked, const std::string& module) {
    // The integer test has to come before the std::string, which would otherwise read memory at a
    // small number taken as an address.
    if (!asked || IS_INTRESOURCE(asked) || module.empty()) return false;
    const std::string name(asked);
    if (EqualIgnoringCase(name, module)) return true;
    return EqualIgnoringCase(name, module + ".DLL") || EqualIgnoringCase(name, module + ".EXE");
}

HMODULE NewModuleDatabase() {
    return GlobalHeap::Instance().Allocate(GMEM_FIXED | GMEM_ZEROINIT, kModuleDatabaseBytes, BlockOwner::Kernel);
}

// A plain function, because the entry is handed out as a bare procedure pointer with no object; it
// finds the table through Instance().
void RegisterPenAppEntry(WORD flags, BOOL registerApp) {
    ModuleTable::Instance().RecordPenRegistration(flags, registerApp);
}
// The cast to PROC in PenModuleLocked drops the signature, so a mismatch with REGISTERPENAPPPROC
// has to be caught here.
static_assert(std::is_same_v<decltype(&RegisterPenAppEntry), REGISTERPENAPPPROC>);

}  // namespace

ModuleTable& ModuleTable::Instance() {
    static ModuleTable& table = *new ModuleTable;  // never destroyed, like the global heap
    return table;
}

HMODULE ModuleTable::RegisterProgram(const std::string& name) {
    std::lock_guard lock(mutex_);
    // A second registration keeps the handle and changes only the name.
    if (!program_) program_ = NewModuleDatabase();
    programName_ = name;
    return program_;
}

void ModuleTable::ForgetProgram() {
    std::lock_guard lock(mutex_);
    if (program_) GlobalHeap::Instance().Free(program_);
    program_ = 0;
    programName_.clear();
}

HMODULE ModuleTable::Find(LPCSTR name) {
    std::lock_guard lock(mutex_);
    // The program is tried first, so its name wins over the pen module's.
    if (program_ && NamesModule(name, programName_)) return program_;
    if (penPresent_ && NamesModule(name, kPenModuleName)) return PenModuleLocked();
    return 0;
}

FARPROC ModuleTable::EntryOf(HMODULE module, LPCSTR name) {
    std::lock_guard lock(mutex_);
    // The entry belongs to the pen handle alone; the program's own handle yields 0.
    if (!module || !penPresent_ || module != pen_) return 0;
    if (!name || IS_INTRESOURCE(name) || !EqualIgnoringCase(name, "RegisterPenApp")) return 0;
    return registerPenApp_;
}

// Expects the caller to hold mutex_. The module and its entry are made on first use.
HMODULE ModuleTable::PenModuleLocked() {
    if (!pen_) {
        pen_ = NewModuleDatabase();
        registerPenApp_ = ProcInstanceTable::Instance().AddEntry(reinterpret_cast<PROC>(&RegisterPenAppEntry));
    }
    return pen_;
}

HMODULE ModuleTable::PenWindows() {
    std::lock_guard lock(mutex_);
    return penPresent_ ? PenModuleLocked() : 0;
}

void ModuleTable::SetPenWindowsPresent(bool present) {
    std::lock_guard lock(mutex_);
    // Only the flag and the recorded calls change: pen_ and its entry stay, so switching the
    // module off and on again gives the same handle.
    penPresent_ = present;
    penRegistrations_.clear();
}

void ModuleTable::RecordPenRegistration(WORD flags, BOOL registerApp) {
    std::lock_guard lock(mutex_);
    penRegistrations_.push_back({flags, registerApp});
}

std::vector<dwtest::PenRegistration> ModuleTable::PenRegistrations() {
    std::lock_guard lock(mutex_);
    return penRegistrations_;
}

HMODULE PenWindowsModule() { return ModuleTable::Instance().PenWindows(); }

}  // namespace dw::kernel

using dw::kernel::ModuleTable;

HMODULE GetModuleHandle(LPCSTR moduleName) { return ModuleTable::Instance().Find(moduleName); }
FARPROC GetProcAddress(HMODULE hModule, LPCSTR procName) { return ModuleTable::Instance().EntryOf(hModule, procName); }

namespace dwtest {

void SetPenWindowsPresent(bool present) { ModuleTable::Instance().SetPenWindowsPresent(present); }
std::vector<PenRegistration> PenRegistrations() { return ModuleTable::Instance().PenRegistrations(); }

}  // namespace dwtest
