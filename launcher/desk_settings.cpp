/*
 * Loads and stores the saver's settings through the profile calls, and turns a stored saver value
 * into a path that can be run. Nothing is cached here: a read asks for the values again and
 * returns a fresh struct, with the timeout brought into range. The writers store what they are
 * given, so checking it is the caller's job. The saver value stays as written until
 * FindSaverProgram looks it up, so a program that has since gone shows up only there.
 */
#include "launcher/desk_settings.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/kernel/windows_directory.h"
#include "win16.h"

namespace dwdesk {

namespace {

constexpr const char* kWinIni = "WIN.INI";
constexpr const char* kSystemIni = "SYSTEM.INI";

// The regular-file test keeps out directories, whose search permission would pass X_OK; with the
// error_code a failed lookup gives false instead of throwing.
bool Runnable(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

DeskSettings ReadDeskSettings() {
    DeskSettings settings;
    settings.active = GetPrivateProfileInt("windows", "ScreenSaveActive", 0, kWinIni) != 0;
    const int timeout =
        static_cast<int>(GetPrivateProfileInt("windows", "ScreenSaveTimeOut", kDefaultTimeoutSeconds, kWinIni));
    // So 0 or -5 becomes 120, 40000 becomes 32767, and 600 stays.
    settings.timeoutSeconds = timeout <= 0                   ? kDefaultTimeoutSeconds
                              : timeout > kMaxTimeoutSeconds ? kMaxTimeoutSeconds
                                                             : timeout;
    char saver[1024];
    GetPrivateProfileString("boot", "SCRNSAVE.EXE", "", saver, sizeof saver, kSystemIni);
    settings.saver = saver;
    return settings;
}

bool WriteSaver(const std::string& program) {
    // When the first write fails, && skips the second: a saver that was not stored is not turned
    // on.
    return WritePrivateProfileString("boot", "SCRNSAVE.EXE", program.c_str(), kSystemIni) && WriteActive(true);
}

bool WriteTimeout(int seconds) {
    return WritePrivateProfileString("windows", "ScreenSaveTimeOut", std::to_string(seconds).c_str(), kWinIni);
}

bool WriteActive(bool active) {
    return WritePrivateProfileString("windows", "ScreenSaveActive", active ? "1" : "0", kWinIni);
}

std::string FindSaverProgram(const std::string& value, std::string& error) {
    if (value.empty()) {
        error = "no saver is selected (SCRNSAVE.EXE in SYSTEM.INI's [boot] section; dwdesk --select PROGRAM)";
        return "";
    }
    if (value.find('/') != std::string::npos) {
        if (Runnable(value)) return value;
        error = "the selected saver " + value + " is not a program that can be run";
        return "";
    }
    const std::string inWindows = dw::kernel::ResolveWindowsFile(value);
    if (Runnable(inWindows)) return inWindows;
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/local/bin:/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        // An empty element, which a shell takes as the current directory, is passed over: "/a::/b"
        // searches /a and /b.
        if (dir.empty()) continue;
        const std::string candidate = dir + "/" + value;
        if (Runnable(candidate)) return candidate;
    }
    error = "the selected saver " + value + " is neither in the Windows directory nor on PATH";
    return "";
}

}  // namespace dwdesk
