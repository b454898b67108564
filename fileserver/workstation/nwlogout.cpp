// nwlogout: ends this workstation's connection to its file server and removes the login state.
#include <cstring>
#include <iostream>

#include "platform/ipx/net_config.h"
#include "fileserver/workstation/workstation_login.h"
#include "platform/netware/login_state.h"

namespace {

const char kUsage[] =
    "Usage: nwlogout\n"
    "\n"
    "Ends this workstation's connection to the file server it is logged in to and removes the\n"
    "login state from the Windows directory (DW_WINDIR, default ~/.config/driftwhorl).\n"
    "\n"
    "Exit value: 0 when the server confirmed the logout, 1 when it did not or there was no\n"
    "login (the login state is removed either way), 2 for a wrong command line.\n"
    "--help shows this help, --version the version.\n";

}  // namespace

// Tells the server first and removes the login state second, then reports. The state read at the
// start stays in memory, so the messages can still name the server and connection after the file
// is gone.
int main(int argc, char** argv) {
    using namespace dw;
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::cout << kUsage;
        return 0;
    }
    if (argc == 2 && !std::strcmp(argv[1], "--version")) {
        std::cout << "nwlogout " DW_VERSION "\n";
        return 0;
    }
    if (argc != 1) {
        std::cerr << kUsage;
        return 2;
    }
    std::string path = netware::LoginStatePath();
    auto state = netware::ReadLoginState(path);
    if (!state) {
        std::cerr << "nwlogout: not logged in\n";
        return 1;
    }
    std::string problem;
    auto config = ipx::LoadIpxConfig(&problem);
    // Without a usable NET.CFG the server cannot be asked, and this counts as no answer instead of
    // ending the command: the local login state is still removed below.
    auto status = config ? fileserver::EndConnection(*config, *state) : fileserver::ConnectionStatus::NoAnswer;
    // For EndConnection(), Alive means that the server knew the connection and has now ended it.
    bool confirmed = status == fileserver::ConnectionStatus::Alive;
    // Comes before the status is judged, so that an expired, cleared or unanswered connection does
    // not leave the workstation looking logged in. A failed removal is reported in place of the
    // server's answer.
    if (!netware::RemoveLoginState(path)) {
        std::cerr << "nwlogout: cannot remove " << path << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    if (status == fileserver::ConnectionStatus::Expired) {
        std::cerr << "nwlogout: connection " << state->connection << " to " << state->serverName
                  << " had been cleared by the file server because it was not used for too long; the login "
                  << "state is removed\n";
        return 1;
    }
    if (status == fileserver::ConnectionStatus::Cleared) {
        std::cerr << "nwlogout: connection " << state->connection << " to " << state->serverName
                  << " had been cleared by the file server (its administrator ended it, or changed the "
                  << "account); the login state is removed\n";
        return 1;
    }
    // Expired and Cleared have returned already, so NoAnswer is what remains here. The text in
    // brackets appears only when NET.CFG could not be loaded.
    if (!confirmed) {
        std::cerr << "nwlogout: file server " << state->serverName << " did not confirm the logout"
                  << (config ? "" : " (" + problem + ")") << "; the login state is removed\n";
        return 1;
    }
    std::cout << "Logged out from " << state->serverName << ", connection " << state->connection << ".\n";
    return 0;
}
