// The process entry of a program written against the Windows interface: sets up the
// platform, hands WinMain its command line, and returns WinMain's value as the exit value.
#include <cstdio>
#include <cstring>
#include <string>

#include "startup/platform_start.h"
#include "win16.h"

int main(int argc, char** argv)
{
    // The one command line answered before the program's own: Windows never starts a program
    // with it, so every command line Windows gives keeps its meaning (--help, like any other
    // text, opens the setup dialog).
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        const char* slash = std::strrchr(argv[0], '/');
        std::printf("%s %s\n", slash ? slash + 1 : argv[0], DW_VERSION);
        return 0;
    }
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }

    dw::startup::PlatformStart start =
        dw::startup::Start(std::string(), dw::video::ScreenConfigFromEnvironment());
    dw::startup::InstallCleanEndSignals();
    int exitValue = WinMain(start.instance, start.previous, commandLine.data(), SW_SHOWNORMAL);
    dw::startup::Stop();
    return exitValue;
}
