// The modules the kernel knows: the program's own (named by its resources) and Pen Windows.
// A module handle is the selector of a small kernel-owned block, the module's database, so
// module handles never collide with other handles.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "dwtest.h"
#include "win16/types.h"

namespace dw::kernel {

class ModuleTable {
public:
    static ModuleTable& Instance();

    // Makes the program's module known under `name` (0 when its database cannot be had);
    // a second call gives the same handle.
    HMODULE RegisterProgram(const std::string& name);
    void ForgetProgram();

    HMODULE Find(LPCSTR name);
    FARPROC EntryOf(HMODULE module, LPCSTR name);

    HMODULE PenWindows();
    void SetPenWindowsPresent(bool present);
    void RecordPenRegistration(WORD flags, BOOL registerApp);
    std::vector<dwtest::PenRegistration> PenRegistrations();

private:
    HMODULE PenModuleLocked();

    std::mutex mutex_;
    std::string programName_;
    HMODULE program_ = 0;
    bool penPresent_ = false;
    HMODULE pen_ = 0;
    FARPROC registerPenApp_ = 0;
    std::vector<dwtest::PenRegistration> penRegistrations_;
};

}  // namespace dw::kernel
