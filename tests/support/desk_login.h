// A desktop logged in as the real programs do it: nwserver of the build serving one account on
// a loopback address, NET.CFG in the desktop's Windows directory, and nwlogin.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tests/support/child_process.h"

namespace testsupport {

// Writes NET.CFG into `directory`: the [IPX] section, and `shell` as the [Shell] section's lines.
void WriteNetCfg(const std::string& directory, const std::string& address, uint16_t port,
                 const std::string& network = "0000BEEF", const std::string& shell = "");

// Writes the saver's CONTROL.INI into the Windows directory `windows`: password protection on
// or off, and `scrambled` as the stored password (none when empty).
void WriteSaverProtection(const std::string& windows, bool protect, const std::string& scrambled = "");

struct DeskLogin {
    std::string serverName;  // the file server, on 127.0.<host>.1
    int host = 0;            // the desktop is 127.0.<host>.2
    uint16_t port = 0;
    std::string network = "0000BEEF";
    std::string user;
    std::string password;
    std::string windows;  // the desktop's Windows directory
    std::string folder;   // for the accounts file and the server's state
    std::string logPath;  // the programs' output
};

// Adds the account, starts the server and logs the desktop in, trying nwlogin again until it
// succeeds within `boundMs`. The running server, or null with the reason in `why`.
std::unique_ptr<ChildProcess> StartServerAndLogIn(const DeskLogin& desk, int boundMs, std::string& why);

}  // namespace testsupport
