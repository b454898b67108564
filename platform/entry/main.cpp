// The process entry of a program written against the Windows interface: sets up the
// platform, hands WinMain its command line, and returns WinMain's value as the exit value.
#include <string>

#include "startup/platform_start.h"
#include "win16.h"

int main(int argc, char** argv)
{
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
