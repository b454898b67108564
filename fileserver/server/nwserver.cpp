// nwserver: the file server. Runs in the foreground until SIGTERM or SIGINT, or adds a user.
#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <iostream>
#include <string>

#include "platform/ipx/net_config.h"
#include "fileserver/server/accounts.h"
#include "fileserver/server/server_loop.h"
#include "fileserver/server/server_state.h"
#include "fileserver/common/stop_signal.h"
#include "fileserver/common/terminal.h"
#include "platform/netware/fileserver_protocol.h"

namespace {

const char kUsage[] =
    "Usage: nwserver --name NAME --address IPV4 [--port N] [--network HEX] [--broadcast IPV4]\n"
    "                [--connections N] [--state DIR] --accounts FILE\n"
    "       nwserver --accounts FILE --add-user NAME\n"
    "\n"
    "Runs the file server NAME at IPX socket 0x0451 of the node IPV4 (UDP port N, default 213)\n"
    "until SIGTERM or SIGINT. FILE holds the user accounts (password hashes only).\n"
    "--add-user creates the account NAME, or gives it a new password, reading the password from\n"
    "standard input (asked twice without echo on a terminal).\n"
    "\n"
    "  --network HEX      the IPX network number (default 0)\n"
    "  --broadcast IPV4   the segment's broadcast address (default: 127.255.255.255 for a\n"
    "                     loopback address, else that of the interface with IPV4)\n"
    "  --connections N    the size of the connection table (default 1000)\n"
    "  --state DIR        where the server keeps its log-in key and its connections, so that a\n"
    "                     restart keeps every workstation logged in (default: $STATE_DIRECTORY,\n"
    "                     else $XDG_STATE_HOME/nwserver, else $HOME/.local/state/nwserver;\n"
    "                     made with mode 0700 when missing; files mode 0600, no session key)\n"
    "  --help             show this help; --version: show the version\n"
    "\n"
    "Exit value: 0 after a clean stop or a user added, 1 when the server or the accounts file\n"
    "fails, 2 for a wrong command line.\n";

int AddUser(const std::string& accountsPath, const std::string& name) {
    using namespace dw::fileserver;
    if (!ValidAccountName(name)) {
        std::cerr << "nwserver: \"" << name << "\" is not a login name (1 to 47 characters, no blank or colon)\n";
        return 2;
    }
    std::string problem;
    auto accounts = AccountFile::Load(accountsPath, &problem);
    if (!accounts) {
        std::cerr << "nwserver: " << problem << "\n";
        return 1;
    }
    auto password = ReadPassword("New password: ");
    if (!password || password->empty() || password->size() > dw::netware::kMaxPasswordLength) {
        std::cerr << "nwserver: the password must have 1 to " << dw::netware::kMaxPasswordLength << " characters\n";
        return 1;
    }
    if (isatty(STDIN_FILENO)) {
        auto again = ReadPassword("Retype new password: ");
        if (!again || *again != *password) {
            std::cerr << "nwserver: the passwords do not match\n";
            return 1;
        }
    }
    bool existed = accounts->find(name) != nullptr;
    if (!accounts->setPassword(name, *password, &problem) || !accounts->save(accountsPath, &problem)) {
        std::cerr << "nwserver: " << problem << "\n";
        return 1;
    }
    std::cout << (existed ? "Password set for " : "Account created: ") << accounts->find(name)->name << "\n";
    return 0;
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
        {"help", no_argument, nullptr, kHelp},
        {"version", no_argument, nullptr, kVersion},
        {nullptr, 0, nullptr, 0},
    };
    std::string name, address, port, network, broadcast, accounts, addUser, connections, state;
    bool adding = false;
    for (int option; (option = getopt_long(argc, argv, "h", options, nullptr)) != -1;) {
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
        case kHelp:
        case 'h': std::cout << kUsage; return 0;
        case kVersion: std::cout << "nwserver " DW_VERSION "\n"; return 0;
        default: std::cerr << kUsage; return 2;
        }
    }
    if (optind != argc || accounts.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    if (adding) return AddUser(accounts, addUser);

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

    const dw::fileserver::StopSignal stop;
    if (!stop.ok()) {
        std::perror("nwserver: pipe");
        return 1;
    }
    return dw::fileserver::RunServer(server, stop.fd(), std::cerr);
}
