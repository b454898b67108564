// The screen-saver settings of a Windows directory, where Windows 3.1 kept them: WIN.INI
// [windows] ScreenSaveActive and ScreenSaveTimeOut, SYSTEM.INI [boot] SCRNSAVE.EXE.
#pragma once

#include <string>

namespace dwdesk {

struct DeskSettings {
    bool active = false;     // ScreenSaveActive=1
    int timeoutSeconds = 0;  // ScreenSaveTimeOut, within 1..kMaxTimeoutSeconds
    std::string saver;       // SCRNSAVE.EXE, as written
};

// Without a ScreenSaveTimeOut: two minutes. The X server counts idle seconds in 15 bits.
inline constexpr int kDefaultTimeoutSeconds = 120;
inline constexpr int kMaxTimeoutSeconds = 32767;

// Reads the two profiles of the current Windows directory as they are on disk now. A timeout
// of 0 or below counts as the default, one above the limit as the limit.
DeskSettings ReadDeskSettings();

// Writes SCRNSAVE.EXE (and turns the saver on, as choosing a saver in Windows did).
bool WriteSaver(const std::string& program);
bool WriteTimeout(int seconds);
bool WriteActive(bool active);

// The program a SCRNSAVE.EXE value names: a value with a '/' as it stands, else a file of the
// Windows directory, else a program on PATH. Empty (with the reason) when there is none that
// can be run.
std::string FindSaverProgram(const std::string& value, std::string& error);

}  // namespace dwdesk
