// nwserver: the file server. Runs in the foreground until SIGTERM or SIGINT, or runs an admin's
// command (admin_commands.h).
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/ipx/net_config.h"
#include "fileserver/common/stop_signal.h"
#include "fileserver/server/accounts.h"
#include "fileserver/server/admin_commands.h"
#include "fileserver/server/server_loop.h"
#include "fileserver/server/server_state.h"
#include "platform/netware/fileserver_protocol.h"

namespace {

const char kUsage[] =
    "Usage: nwserver --name NAME --address IPV4 [--port N] [--network HEX] [--broadcast IPV4]\n"
    "                [--connections N] [--idle-limit TIME] [--state DIR] --accounts FILE\n"
    "       nwserver --accounts FILE user add|passwd|remove|disable|enable NAME\n"
    "       nwserver --accounts FILE [--state DIR] user list [NAME]\n"
    "       nwserver [--state DIR] conn list | conn clear N | conn clear-user NAME\n"
    "       nwserver [--state DIR] key new   (a new key, vouched for by today's; see nwserver(8))\n"
    "       nwserver --accounts FILE --add-user NAME   (user add, or user passwd when NAME exists)\n"
    "\n"
    "Runs the file server NAME at IPX socket 0x0451 of the node IPV4 (UDP port N, default 213)\n"
    "until SIGTERM or SIGINT. FILE holds the user accounts (password hashes only). Events are\n"
    "logged on standard error, one line each: \"nwserver: EVENT key=value ...\".\n"
    "\n"
    "The user and conn commands may run while the server runs; it takes their changes within a\n"
    "second. Removing or disabling an account, or giving it a new password, ends its connections.\n"
    "Passwords are read from the terminal (twice, without echo), or as one line of standard input\n"
    "when that is not a terminal.\n"
    "\n"
    "  --network HEX      the IPX network number (default 0)\n"
    "  --broadcast IPV4   the segment's broadcast address (default: 127.255.255.255 for a\n"
    "                     loopback address, else that of the interface with IPV4)\n"
    "  --connections N    the size of the connection table (default 1000)\n"
    "  --idle-limit TIME  clear connections unused for longer: a number with s, m, h or d\n"
    "                     (seconds, minutes, hours, days; default 7d)\n"
    "  --state DIR        where the server keeps its log-in key and its connections, so that a\n"
    "                     restart keeps every workstation logged in (default: $STATE_DIRECTORY,\n"
    "                     else $XDG_STATE_HOME/nwserver, else $HOME/.local/state/nwserver;\n"
    "                     made with mode 0700 when missing; files mode 0600, no session key;\n"
    "                     it must be the server's own: another user's, or one others may write,\n"
    "                     is refused)\n"
    "  --min-password-length N  the least length of a new password (default 8)\n"
    "  --help             show this help; --version: show the version\n"
    "\n"
    "Exit value: 0 after a clean stop or a command done, 1 when the server, the accounts file or\n"
    "the command fails, 2 for a wrong command line.\n";

// The password policy's least length from --min-password-length; nullopt when it is not a number
// from 1 to the longest password.
std::optional<size_t> MinPasswordLength(const std::string& text) {
    try {
        size_t used = 0;
        unsigned long length = std::stoul(text, &used);
        if (used != text.size() || length < 1 || length > dw::netware::kMaxPasswordLength) return std::nullopt;
        return length;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The idle limit from --idle-limit: a number and its unit (s, m, h, d), at most ten years.
std::optional<std::chrono::seconds> IdleLimit(const std::string& text) {
    if (text.size() < 2) return std::nullopt;
    const char unit = text.back();
    const long long scale = unit == 's' ? 1 : unit == 'm' ? 60 : unit == 'h' ? 3600 : unit == 'd' ? 86400 : 0;
    const std::string number = text.substr(0, text.size() - 1);
    if (scale == 0 || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 9) {
        return std::nullopt;
    }
    const long long value = std::stoll(number) * scale;
    if (value < 1 || value > 10LL * 366 * 86400) return std::nullopt;
    return std::chrono::seconds(value);
}

}  // namespace

int main(int argc, char** argv) {
    enum {
        kName = 1,
        kAddress,
        kPort,
        kNetwork,
        kBroadcast,
        kAccounts,
        kAddUser,
        kConnections,
        kState,
        kMinPasswordLength,
        kIdleLimit,
        kHelp,
        kVersion
    };
    const option options[] = {
        {"name", required_argument, nullptr, kName},
        {"address", required_argument, nullptr, kAddress},
        {"port", required_argument, nullptr, kPort},
        {"network", required_argument, nullptr, kNetwork},
        {"broadcast", required_argument, nullptr, kBroadcast},
        {"accounts", required_argument, nullptr, kAccounts},
        {"add-user", required_argument, nullptr, kAddUser},
        {"connections", required_argument, nullptr, kConnections},
        {"state", required_argument, nullptr, kState},
        {"min-password-length", required_argument, nullptr, kMinPasswordLength},
        {"idle-limit", required_argument, nullptr, kIdleLimit},
        {"help", no_argument, nullptr, kHelp},
        {"version", no_argument, nullptr, kVersion},
        {nullptr, 0, nullptr, 0},
    };
    std::string name, address, port, network, broadcast, accounts, addUser, connections, state, minLength, idleLimit;
    bool adding = false;
    int index = -1;
    for (int option; (option = getopt_long(argc, argv, "h", options, &index)) != -1;) {
        // An empty value is a setting left blank (the service's NWSERVER_NETWORK=, say), not a
        // value: taken as one, --network "" would run network 0.
        if (optarg != nullptr && *optarg == '\0' && index >= 0) {
            std::cerr << "nwserver: --" << options[index].name
                      << " has an empty value: give one, or leave the option out\n";
            return 2;
        }
        switch (option) {
        case kName: name = optarg; break;
        case kAddress: address = optarg; break;
        case kPort: port = optarg; break;
        case kNetwork: network = optarg; break;
        case kBroadcast: broadcast = optarg; break;
        case kAccounts: accounts = optarg; break;
        case kAddUser:
            addUser = optarg;
            adding = true;
            break;
        case kConnections: connections = optarg; break;
        case kState: state = optarg; break;
        case kMinPasswordLength: minLength = optarg; break;
        case kIdleLimit: idleLimit = optarg; break;
        case kHelp:
        case 'h': std::cout << kUsage; return 0;
        case kVersion: std::cout << "nwserver " DW_VERSION "\n"; return 0;
        default: std::cerr << kUsage; return 2;
        }
    }
    // The admins' commands: `nwserver user ...`, `nwserver conn ...` (options anywhere).
    const std::vector<std::string> words(argv + optind, argv + argc);
    const bool command = !words.empty() && dw::fileserver::IsAdminCommand(words[0]);
    if ((!words.empty() && !command) || (accounts.empty() && !(command && words[0] != "user")) || (adding && command)) {
        std::cerr << kUsage;
        return 2;
    }
    dw::fileserver::AdminOptions admin;
    admin.accountsPath = accounts;
    admin.stateDirectory = state.empty() ? dw::fileserver::DefaultStateDirectory() : state;
    if (!minLength.empty()) {
        auto length = MinPasswordLength(minLength);
        if (!length) {
            std::cerr << "nwserver: --min-password-length must be a number from 1 to "
                      << dw::netware::kMaxPasswordLength << "\n";
            return 2;
        }
        admin.policy.minLength = *length;
    }
    if (adding) return dw::fileserver::AddOrSetPassword(addUser, admin, std::cout, std::cerr);
    if (command) return dw::fileserver::RunAdminCommand(words, admin, std::cout, std::cerr);

    dw::fileserver::ServerOptions server;
    if (!dw::netware::ValidName(name) || name.find(' ') != std::string::npos) {
        std::cerr << "nwserver: --name must be 1 to 47 characters without blanks\n" << kUsage;
        return 2;
    }
    server.name = name;
    std::string problem;
    auto config = dw::ipx::MakeIpxConfig(address, broadcast, port, network, &problem);
    if (!config) {
        std::cerr << "nwserver: " << problem << "\n";
        return 2;
    }
    server.config = *config;
    server.accountsPath = accounts;
    server.policy = admin.policy;
    server.stateDirectory = state.empty() ? dw::fileserver::DefaultStateDirectory() : state;
    if (server.stateDirectory.empty()) {
        std::cerr << "nwserver: no state folder: give --state DIR (or set HOME)\n";
        return 2;
    }
    if (!connections.empty()) {
        try {
            size_t count = std::stoul(connections);
            if (count < 1 || count > 65535) throw std::out_of_range("connections");
            server.capacity = count;
        } catch (const std::exception&) {
            std::cerr << "nwserver: --connections must be a number from 1 to 65535\n";
            return 2;
        }
    }
    if (!idleLimit.empty()) {
        auto limit = IdleLimit(idleLimit);
        if (!limit) {
            std::cerr << "nwserver: --idle-limit must be a number of 1 or more with s, m, h or d (7d: seven days)\n";
            return 2;
        }
        server.idleLimit = *limit;
    }

    // Said once, at start: with no accounts file every log-in is refused, and the server
    // would otherwise give no hint why (it reads the file when it appears).
    if (struct stat info{}; ::stat(accounts.c_str(), &info) != 0 && errno == ENOENT) {
        std::cerr << "nwserver: " << accounts << " does not exist yet: every log-in is refused until an account is "
                  << "added (nwserver --accounts " << accounts << " --add-user NAME)\n";
    }
    const dw::fileserver::StopSignal stop;
    if (!stop.ok()) {
        std::perror("nwserver: pipe");
        return 1;
    }
    return dw::fileserver::RunServer(server, stop.fd(), std::cerr);
}
