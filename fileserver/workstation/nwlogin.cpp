// nwlogin: logs this workstation in to a file server and writes the shell's login state.
#include <unistd.h>

#include <cstring>
#include <optional>
#include <iostream>
#include <string>

#include "platform/ipx/net_config.h"
#include "fileserver/common/account_name.h"
#include "fileserver/common/login_seal.h"
#include "fileserver/common/terminal.h"
#include "fileserver/workstation/workstation_login.h"
#include "platform/netware/login_state.h"
#include "win16/kernel.h"

namespace {

const char kUsage[] =
    "Usage: nwlogin [SERVER/]USER\n"
    "       nwlogin --change-password [SERVER/]USER\n"
    "\n"
    "Logs this workstation in to the file server SERVER (default: [Shell] PreferredServer of\n"
    "NET.CFG) as USER. The server is found at [Shell] ServerAddress when that is set, else by\n"
    "asking the segment. The password is read from the terminal without echo (from standard\n"
    "input when that is not a terminal). The login state is written to the Windows directory\n"
    "(DW_WINDIR, default ~/.config/driftwhorl), where NET.CFG is read too.\n"
    "The server's key is remembered at the first log-in in KNOWNSRV.DAT there; a server that later\n"
    "answers with another key is refused, unless the remembered key vouches for the new one (the\n"
    "server's admin made it with `nwserver key new`): then the new key is remembered in its place.\n"
    "--change-password gives USER a new password: the old one, then the new one twice, are read\n"
    "the same way (from standard input: two lines, the old and the new); sealed as a log-in is.\n"
    "The account's connections at other workstations end; this one's stays.\n"
    "\n"
    "Exit value: 0 when logged in, 1 when the login failed, 2 for a wrong command line.\n"
    "--help shows this help, --version the version.\n";

// Reads one setting from NET.CFG. A missing section, key or file gives the empty string, the same
// as a setting left blank, so callers need one test for "not set". The buffer takes 127 characters
// and the closing null; a longer value is cut there.
std::string Profile(const char* section, const char* key) {
    char value[128] = {};
    GetPrivateProfileString(section, key, "", value, sizeof value, dw::ipx::kNetCfgFile);
    return value;
}

// The key check of nwlogin: the key pinned for the server's name, a first key to remember, or
// a new key that the pinned one vouches for, which takes its place (told once, here).
class PinnedKeyCheck {
public:
    // The path is fixed at construction. Each use reads the file afresh, so nothing of its
    // contents is held between the check and a later write.
    PinnedKeyCheck() : known_(dw::fileserver::KnownServers::DefaultPath()) {}
    // The returned function captures this object by pointer and leaves its verdict in it, so the
    // object must stay in place until the log-in or password change has finished. rememberNew()
    // and explain() read that verdict afterwards and make sense only after the call.
    dw::fileserver::ServerKeyCheck check() {
        return [this](const std::string& name, const dw::netware::PublicKey& key,
                      const dw::fileserver::EndorsementAsk& endorsedBy) {
            // The verdict is stored before any return, so a refusal leaves Changed or Unreadable
            // behind for explain() to choose its message by.
            verdict_ = known_.check(name, key);
            // A new name is let through without being written yet: the key goes into the file in
            // rememberNew(), once the log-in has succeeded.
            if (verdict_ == Verdict::Known || verdict_ == Verdict::New) return true;
            // An unreadable file gives no earlier key to ask about, so the server is refused
            // without an endorsement being requested. The same holds when the stored key text
            // cannot be parsed.
            auto earlier = verdict_ == Verdict::Changed ? known_.known(name) : std::nullopt;
            if (!earlier || !endorsedBy(*earlier)) return false;
            std::string problem;
            if (!known_.replace(name, key, &problem)) {
                std::cerr << "nwlogin: warning: the server's new key is not remembered: " << problem << "\n";
            }
            std::cerr << "nwlogin: file server " << name << " has a new key (" << dw::fileserver::KeyFingerprint(key)
                      << "), vouched for by the key this workstation knew for it ("
                      << dw::fileserver::KeyFingerprint(*earlier) << "); the new key is remembered in its place\n";
            // With the verdict at Known, the later rememberNew() does nothing. Left at Changed it
            // would do nothing either, but explain() would then describe a refusal that did not
            // happen.
            verdict_ = Verdict::Known;
            return true;
        };
    }
    // A server met for the first time: its key is remembered.
    void rememberNew(const std::string& name, const dw::netware::PublicKey& key) const {
        std::string problem;
        // The verdict is tested first, so the file is touched for a first meeting alone. A failed
        // write is a warning and not an error, since the log-in itself has already succeeded; the
        // next log-in will find the name still new.
        if (verdict_ == Verdict::New && !known_.remember(name, key, &problem))
            std::cerr << "nwlogin: warning: the server's key is not remembered: " << problem << "\n";
    }
    // What to say when the key check refused the server.
    void explain(const std::string& server) const {
        if (verdict_ == Verdict::Unreadable) {
            std::cerr << "nwlogin: cannot read the known servers in " << known_.path() << "\n";
        } else {
            std::cerr << "nwlogin: file server " << server << " answers with a key that is not the one this "
                      << "workstation knows for it, and that key does not vouch for it, so no password was "
                      << "sent. This may be an attack: someone may be answering in the server's place. Ask the "
                      << "server's administrator; only if they replaced the key without the old one (a lost "
                      << "key), remove the line for " << server << " from " << known_.path() << " and log in again.\n";
        }
    }

private:
    using Verdict = dw::fileserver::KnownServers::Verdict;
    dw::fileserver::KnownServers known_;
    // Starts at Known so that a call which ends before the key check runs, for example because no
    // server was found, leaves nothing to remember.
    Verdict verdict_ = Verdict::Known;
};

// Runs the whole --change-password command and returns the exit value for main. All local checks
// on the passwords come before the network is used, and the login state file is neither read nor
// written here.
int ChangeOwnPassword(const dw::ipx::IpxConfig& config, const std::string& server, std::optional<dw::ipx::Ipv4> address,
                      const std::string& user) {
    using namespace dw;
    auto oldPassword = fileserver::ReadPassword("Old password: ");
    // When the old password could not be read, the new one is not asked for. An empty newPassword
    // therefore stands for both failures, and past the test below both values are present and may
    // be dereferenced.
    auto newPassword = oldPassword ? fileserver::ReadPassword("New password: ") : std::nullopt;
    if (!newPassword) {
        std::cerr << "nwlogin: no password given\n";
        return 1;
    }
    // The retyping guards against typing errors that cannot be seen without echo. Piped input is
    // not asked for a third line, so a script supplies exactly the old and the new password.
    if (isatty(STDIN_FILENO)) {
        auto again = fileserver::ReadPassword("Retype new password: ");
        if (!again || *again != *newPassword) {
            std::cerr << "nwlogin: the new passwords do not match\n";
            return 1;
        }
    }
    // An empty new password is refused here, while an empty old one passes and is left for the
    // server to judge. A length equal to kMaxPasswordLength is still accepted; one more is not.
    if (newPassword->empty() || newPassword->size() > netware::kMaxPasswordLength ||
        oldPassword->size() > netware::kMaxPasswordLength) {
        std::cerr << "nwlogin: a password has 1 to " << netware::kMaxPasswordLength << " characters\n";
        return 1;
    }
    PinnedKeyCheck pinned;
    auto result = fileserver::ChangePassword(config, server, address, user, *oldPassword, *newPassword, pinned.check());
    // Both buffers are overwritten before the outcome is looked at, so the returns in the switch
    // all come after it.
    std::fill(oldPassword->begin(), oldPassword->end(), '\0');
    std::fill(newPassword->begin(), newPassword->end(), '\0');
    switch (result.outcome) {
    case fileserver::ChangeOutcome::Changed:
        std::cout << "Password changed for " << user << " on " << server << ".\n";
        return 0;
    case fileserver::ChangeOutcome::NoSuchServer:
        std::cerr << "nwlogin: file server " << server << " was not found\n";
        return 1;
    case fileserver::ChangeOutcome::NoAnswer:
        std::cerr << "nwlogin: file server " << server << " does not answer\n";
        return 1;
    case fileserver::ChangeOutcome::Refused:
        std::cerr << "nwlogin: password not changed: no such user or wrong old password\n";
        return 1;
    case fileserver::ChangeOutcome::Rejected:
        std::cerr << "nwlogin: password not changed: the server refuses the new password (too short for its "
                     "rules)\n";
        return 1;
    case fileserver::ChangeOutcome::KeyChanged: pinned.explain(server); return 1;
    case fileserver::ChangeOutcome::Failed: std::cerr << "nwlogin: " << result.problem << "\n"; return 1;
    }
    // The cases above all return. This line covers an outcome value outside the enumeration and
    // counts it as a failure.
    return 1;
}

}  // namespace

// Works through the command line, NET.CFG, the names and the address in that order, so that
// mistakes the user can correct locally are reported before a password is asked for. Both commands
// share this part and split just before the login state is looked at.
int main(int argc, char** argv) {
    using namespace dw;
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::cout << kUsage;
        return 0;
    }
    if (argc == 2 && !std::strcmp(argv[1], "--version")) {
        std::cout << "nwlogin " DW_VERSION "\n";
        return 0;
    }
    // The option is recognised only when a name follows it. "nwlogin --change-password" alone has
    // argc 2, is not shifted, and ends in the usage text because its argument starts with a dash.
    const bool changing = argc == 3 && !std::strcmp(argv[1], "--change-password");
    if (changing) {
        // Drops the option so that the code below finds the name in argv[1] for both commands:
        // argc goes from 3 to 2.
        --argc;
        ++argv;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::cerr << kUsage;
        return 2;
    }
    // NET.CFG first: a missing, unreadable or malformed file is named as what it is.
    std::string problem;
    auto config = ipx::LoadIpxConfig(&problem);
    if (!config) {
        std::cerr << "nwlogin: " << problem << "\n";
        return 1;
    }
    std::string argument = argv[1];
    std::string preferred = Profile("Shell", "PreferredServer");
    std::string server = preferred;
    std::string user = argument;
    bool named = false;
    // The first slash divides the argument: "SALES/ANNA" gives server SALES and user ANNA, while
    // "A/B/C" gives server A and user "B/C". With "/ANNA" the server is empty, and PreferredServer
    // does not fill it in, so the command ends with exit value 2.
    if (size_t slash = argument.find('/'); slash != std::string::npos) {
        server = argument.substr(0, slash);
        user = argument.substr(slash + 1);
        named = true;
    }
    if (server.empty()) {
        std::cerr << "nwlogin: no file server: give SERVER/USER or set [Shell] PreferredServer in NET.CFG\n";
        return 2;
    }
    if (!netware::ValidName(server)) {
        std::cerr << "nwlogin: \"" << server << "\" is not a file server name\n";
        return 2;
    }
    if (!fileserver::ValidAccountName(user)) {
        std::cerr << "nwlogin: \"" << user << "\" is not a login name\n";
        return 2;
    }
    std::optional<ipx::Ipv4> address;
    std::string configured = Profile("Shell", "ServerAddress");
    // The configured address belongs to the preferred server. With PreferredServer SALES, both
    // "ANNA" and "SALES/ANNA" use it, but "STORE/ANNA" does not: sending that question to the
    // address of SALES would ask the wrong machine. The address then stays empty and the segment
    // is asked.
    if (!configured.empty() && (!named || netware::SameName(server, preferred))) {
        address = ipx::ParseIpv4(configured);
        if (!address) {
            std::cerr << "nwlogin: NET.CFG: [Shell] ServerAddress \"" << configured << "\" is not an IPv4 address\n";
            return 1;
        }
    }
    if (changing) return ChangeOwnPassword(*config, server, address, user);

    // A connection the server cleared is told of plainly, before the new log-in replaces it.
    const std::string statePath = netware::LoginStatePath();
    // A saved login to another server is not checked here; it is dealt with after the new log-in.
    // Alive and NoAnswer print nothing, and no status stops the log-in, since this step just
    // informs the user.
    if (auto previous = netware::ReadLoginState(statePath);
        previous && netware::SameName(previous->serverName, server)) {
        const auto status = fileserver::CheckConnection(*config, *previous);
        if (status == fileserver::ConnectionStatus::Cleared) {
            std::cerr << "nwlogin: this workstation's connection " << previous->connection << " to "
                      << previous->serverName << " was cleared by the file server (its administrator ended it, "
                      << "or changed the account); log in again\n";
        } else if (status == fileserver::ConnectionStatus::Expired) {
            std::cerr << "nwlogin: this workstation's connection " << previous->connection << " to "
                      << previous->serverName << " was cleared by the file server because it was not used for "
                      << "too long; log in again\n";
        }
    }
    auto password = fileserver::ReadPassword("Password: ");
    if (!password) {
        std::cerr << "nwlogin: no password given\n";
        return 1;
    }
    // Too long a password is refused without contacting the server, in the same words as a refusal
    // by the server.
    if (password->size() > netware::kMaxPasswordLength) {
        std::cerr << "nwlogin: login refused: no such user or wrong password\n";
        return 1;
    }

    // The server's key is pinned at the first log-in: a later different key gets no password
    // unless the pinned key vouches for it.
    PinnedKeyCheck pinned;
    auto result = fileserver::LogIn(*config, server, address, user, *password, pinned.check());
    // Done before the switch, so that the failing outcomes, which return from it, are covered as
    // well as the successful one.
    std::fill(password->begin(), password->end(), '\0');
    switch (result.outcome) {
    case fileserver::LoginOutcome::LoggedIn: break;
    case fileserver::LoginOutcome::NoSuchServer:
        std::cerr << "nwlogin: file server " << server << " was not found\n";
        return 1;
    case fileserver::LoginOutcome::NoAnswer:
        std::cerr << "nwlogin: file server " << server << " does not answer\n";
        return 1;
    case fileserver::LoginOutcome::Refused:
        std::cerr << "nwlogin: login refused: no such user or wrong password\n";
        return 1;
    case fileserver::LoginOutcome::ServerFull:
        std::cerr << "nwlogin: file server " << server << " has no free connection\n";
        return 1;
    case fileserver::LoginOutcome::KeyChanged: pinned.explain(server); return 1;
    case fileserver::LoginOutcome::Failed: std::cerr << "nwlogin: " << result.problem << "\n"; return 1;
    }
    // Placed after the switch, so a key is stored only when the log-in succeeded. The name is the
    // one the server was found under, the same one the key check was given, so the next check
    // looks for the same entry.
    pinned.rememberNew(result.state.serverName, result.serverKey);

    // A workstation has one login: the one it had before ends now (the server it logged in to
    // again has ended it already).
    const std::string& path = statePath;
    // The file still holds the old login at this point, so this must come before WriteLoginState()
    // replaces it: the old connection number and key are needed to end it. Servers are compared by
    // endpoint and not by name. The result of LogOut() is ignored, because an old server that is
    // away must not spoil the new login.
    if (auto previous = netware::ReadLoginState(path); previous && previous->server != result.state.server) {
        fileserver::LogOut(*config, *previous);
    }
    if (!netware::WriteLoginState(path, result.state, &problem)) {
        // Without the saved state nwlogout would have no connection number or key to end this
        // connection with, so it is given back at once.
        fileserver::LogOut(*config, result.state);
        std::cerr << "nwlogin: " << problem << "\n";
        return 1;
    }
    std::cout << "Logged in to " << result.state.serverName << " as " << result.state.loginName << ", connection "
              << result.state.connection << ".\n";
    return 0;
}
