/*
 * Writes the settings files of a test desktop and brings up a server with one logged-in account.
 * The order matters: the account is added by a process that has to end first, then the server
 * starts on the same accounts path, then NET.CFG is written for the login to use. The server is
 * not waited for directly; repeated logins cover the time it needs to come up.
 */
#include "tests/support/desk_login.h"

#include <cctype>
#include <fstream>

#include "tests/support/wait_for.h"

namespace testsupport {

// Replaces an existing file. `shell` is written as given, so it has to bring its own line ends.
void WriteNetCfg(const std::string& directory, const std::string& address, uint16_t port, const std::string& network,
                 const std::string& shell) {
    std::ofstream out(directory + "/NET.CFG");
    out << "[IPX]\nAddress=" << address << "\nPort=" << port << "\nNetwork=" << network << "\n";
    if (!shell.empty()) out << "\n[Shell]\n" << shell;
}

// Replaces the whole CONTROL.INI, so other settings have to be written afterwards. The temporary
// stream closes the file at the end of the statement.
void WriteSaverProtection(const std::string& windows, bool protect, const std::string& scrambled) {
    std::ofstream(windows + "/CONTROL.INI") << "[Screen Saver.Driftwhorl]\nPWProtected=" << (protect ? 1 : 0)
                                            << "\n\n[ScreenSaver]\nPassword=" << scrambled << "\n";
}

std::unique_ptr<ChildProcess> StartServerAndLogIn(const DeskLogin& desk, int boundMs, std::string& why) {
    const std::string accounts = desk.folder + "/accounts";
    // The programs see none of the test's display and DW_ settings, only those given here.
    const ChildProcess::Options options = WithoutTestDisplay();
    {
        ChildProcess add({BuiltProgram("nwserver"), "--accounts", accounts, "--add-user", desk.user}, {}, desk.logPath,
                         options);
        add.sendLine(desk.password);
        add.closeInput();
        // An empty result, from a timeout or a signal, also differs from 0 and counts as failure.
        if (add.waitExit(boundMs) != 0) {
            why = "nwserver --add-user failed";
            return nullptr;
        }
    }
    const std::string subnet = "127.0." + std::to_string(desk.host) + ".";
    auto server = std::make_unique<ChildProcess>(
        std::vector<std::string>{BuiltProgram("nwserver"), "--name", desk.serverName, "--address", subnet + "1",
                                 "--port", std::to_string(desk.port), "--network", desk.network, "--accounts", accounts,
                                 "--state", desk.folder + "/server-state"},
        std::map<std::string, std::string>{}, desk.logPath, options);
    WriteNetCfg(desk.windows, subnet + "2", desk.port, desk.network,
                "PreferredServer=" + desk.serverName + "\nServerAddress=" + subnet + "1\n");
    std::string name = desk.user;
    // The login uses the lower-case name whatever case the account was added in. The cast to
    // unsigned char keeps characters above 127 valid for tolower.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool loggedIn = WaitFor(
        [&] {
            // A new process for each attempt. The options strip any inherited DW_ variable, so
            // DW_WINDIR reaches it only through this map.
            ChildProcess login({BuiltProgram("nwlogin"), desk.serverName + "/" + name}, {{"DW_WINDIR", desk.windows}},
                               desk.logPath, options);
            login.sendLine(desk.password);
            login.closeInput();
            return login.waitExit(boundMs) == 0;
        },
        boundMs);
    // Returning null also destroys `server`, which kills and reaps the process.
    if (!loggedIn) {
        why = "nwlogin never succeeded";
        return nullptr;
    }
    return server;
}

}  // namespace testsupport
