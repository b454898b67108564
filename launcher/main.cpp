// dwdesk: the part of the desktop that starts the screen saver. Without options it watches the
// session's idle time (the Wayland compositor's, GNOME's or the X server's); the options set the
// saver up or run it.
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <string>

#include "launcher/desk.h"
#include "launcher/desk_settings.h"
#include "platform/kernel/startup.h"
#include "platform/kernel/windows_directory.h"
#include "launcher/saver_list.h"

namespace {

// The range given for --timeout is plain text here and has to be kept in step with
// kMaxTimeoutSeconds, which main checks against.
constexpr const char* kUsage =
    "Usage: dwdesk [OPTION]\n"
    "Starts the selected screen saver when this session (Wayland, GNOME or X) has been idle for\n"
    "the time set in the Windows directory (DW_WINDIR, default ~/.config/driftwhorl): WIN.INI\n"
    "[windows] ScreenSaveActive and ScreenSaveTimeOut, SYSTEM.INI [boot] SCRNSAVE.EXE.\n"
    "\n"
    "  (no option)          watch the idle time until SIGTERM or the end of the session\n"
    "  --list               list the saver programs of the Windows directory and of PATH\n"
    "  --select PROGRAM     make PROGRAM the saver (a path, or a name on PATH) and turn it on\n"
    "  --timeout SECONDS    start the saver after SECONDS of idle (1 to 32767)\n"
    "  --active 0|1         turn the screen saver off or on\n"
    "  --setup              open the selected saver's setup (PROGRAM /c)\n"
    "  --test               run the selected saver now (PROGRAM /s)\n"
    "  --activate           ask the dwdesk watching this session to start the saver now\n"
    "  --help               show this help\n"
    "  --version            show the version\n";

// Returns the exit value, so that main can say `return Fail(...)`. 2 stands for a bad command line
// and also for settings that could not be written.
int Fail(const std::string& why) {
    std::cerr << "dwdesk: " << why << "\n"
              << "Try 'dwdesk --help'.\n";
    return 2;
}

// A saver run by --test or --setup needs a screen: without one it would run on a screen
// nobody sees, and never end.
bool HaveDisplay() {
    // Either variable is enough, and one that is set but empty counts as not set, as it does when
    // the idle source is chosen.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

// The saver's setup ends with 1 when its dialog ran (OK or Cancel alike) and 0 when it could
// not open it; --setup says it the usual way: 0 when the setup ran, 1 when it did not.
int SetupExitValue(int saverExit) {
    // Other values pass unchanged, so a setup ended by SIGTERM still gives 143 (128 + 15). The
    // caller has to take out kCouldNotRun first, or it would pass through here too.
    if (saverExit == 1) return 0;
    if (saverExit == 0) return 1;
    return saverExit;
}

// Takes a whole decimal number within low..high. `value` is written even when the result is false,
// so callers use it only after true.
bool ParseNumber(const std::string& text, long low, long high, long& value) {
    // Without this test "" would pass as 0, since strtol stops at once on the closing '\0';
    // `--active ""` would then turn the saver off.
    if (text.empty()) return false;
    // strtol reports overflow only through errno and never clears it, so an older error would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    // The test of *end rejects trailing text: "60s" stops at the 's'.
    return errno == 0 && *end == '\0' && value >= low && value <= high;
}

// The Windows directory comes first, then PATH in its own order, which is also the order in which
// FindSaverProgram looks a plain name up. Without PATH the Windows directory is the only entry.
std::vector<std::string> SearchDirectories() {
    std::vector<std::string> directories{dw::kernel::WindowsDirectory()};
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    size_t start = 0;
    // `start` may equal the size after a trailing colon: for "/a:" the second round starts at 3,
    // where substr still gives a valid empty string, and the loop then ends for want of a colon.
    while (start <= rest.size()) {
        const size_t colon = rest.find(':', start);
        const std::string dir = rest.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!dir.empty()) directories.push_back(dir);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return directories;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string option = argc > 1 ? argv[1] : "";
    // The exact argc wanted: 3 for an option with a value, 2 for one without, 1 for none. An
    // unknown word alone also fits 2 and is turned down only at the end of main.
    const int expected = option == "--select" || option == "--timeout" || option == "--active" ? 3 : (argc > 1 ? 2 : 1);
    // Help and version are answered before the count is checked and before the kernel starts, so
    // they work with extra arguments too.
    if (option == "--help" || option == "-h") {
        std::cout << kUsage;
        return 0;
    }
    if (option == "--version") {
        std::cout << "dwdesk " << DW_VERSION << "\n";
        return 0;
    }
    if (argc != expected) {
        if (expected == 3 && argc == 2) return Fail(option + " needs a value");
        // A first word without "--" is blamed before the count: `dwdesk foo bar` gives "unknown
        // argument 'foo'", while `dwdesk --list x` gives "too many arguments".
        return Fail(argc > 1 && option.rfind("--", 0) != 0 ? "unknown argument '" + option + "'"
                    : argc > expected                      ? "too many arguments"
                                                           : "unknown option '" + option + "'");
    }
    const dw::kernel::KernelStart kernel = dw::kernel::Startup(std::string());

    if (option.empty()) {
        // Only watching is refused while another dwdesk is there; the options below go on, so
        // settings can be changed and --activate sent while one watches.
        if (kernel.previous != 0) {
            std::cerr << "dwdesk: another dwdesk is watching for " << dw::kernel::WindowsDirectory() << "\n";
            return 1;
        }
        return dwdesk::WatchDesk();
    }
    if (option == "--list") {
        for (const auto& saver : dwdesk::FindSavers(SearchDirectories()))
            std::cout << saver.name << "\t" << saver.path << "\n";
        return 0;
    }
    if (option == "--select") {
        std::string error;
        const std::string program = dwdesk::FindSaverProgram(argv[2], error);
        if (program.empty()) return Fail(argv[2] + std::string(" is not a program that can be run"));
        std::string stored = program;
        // A relative path holds only for the current directory, while the stored value is read
        // later by a dwdesk that may run in another one, so it is made absolute. If realpath
        // fails, the path is stored as found.
        if (program.find('/') != std::string::npos && program[0] != '/') {
            char* real = ::realpath(program.c_str(), nullptr);
            if (real) {
                stored = real;
                // With a null buffer realpath allocates the result itself, to be released with
                // free.
                std::free(real);
            }
        }
        if (!dwdesk::WriteSaver(stored))
            return Fail("cannot write SYSTEM.INI and WIN.INI in " + dw::kernel::WindowsDirectory());
        std::cout << "The saver is now " << stored << "\n";
        return 0;
    }
    if (option == "--timeout") {
        long seconds = 0;
        if (!ParseNumber(argv[2], 1, dwdesk::kMaxTimeoutSeconds, seconds))
            return Fail(std::string("--timeout needs a number of seconds from 1 to ") +
                        std::to_string(dwdesk::kMaxTimeoutSeconds));
        // The range check above makes the narrowing to int lossless. ScreenSaveActive is left
        // alone, so a saver that is off stays off.
        if (!dwdesk::WriteTimeout(static_cast<int>(seconds)))
            return Fail("cannot write WIN.INI in " + dw::kernel::WindowsDirectory());
        return 0;
    }
    if (option == "--active") {
        long on = 0;
        if (!ParseNumber(argv[2], 0, 1, on)) return Fail("--active needs 0 or 1");
        if (!dwdesk::WriteActive(on == 1)) return Fail("cannot write WIN.INI in " + dw::kernel::WindowsDirectory());
        return 0;
    }
    if (option == "--activate") return dwdesk::AskToActivate();
    if (option == "--setup" || option == "--test") {
        if (!HaveDisplay()) {
            std::cerr << "dwdesk: " << option << " needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set\n";
            return 2;
        }
        const int saverExit = dwdesk::RunSelectedSaver(option == "--test" ? "/s" : "/c");
        // This comes before the mapping below, because kCouldNotRun is no exit value of a saver;
        // the reason is already on stderr.
        if (saverExit == dwdesk::kCouldNotRun) return 1;
        // A test hands on the saver's own exit value, while a setup's 0 and 1 are swapped.
        return option == "--test" ? saverExit : SetupExitValue(saverExit);
    }
    return Fail("unknown option '" + option + "'");
}
