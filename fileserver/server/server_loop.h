// nwserver's main loop: the server's IPX binding at socket 0x0451 of its node, answering
// until told to stop.
#pragma once

#include <chrono>
#include <ostream>
#include <string>

#include "fileserver/server/accounts.h"
#include "platform/ipx/net_config.h"

namespace dw::fileserver {

struct ServerOptions {
    std::string name;
    ipx::IpxConfig config;
    std::string accountsPath;
    size_t capacity = 0;  // 0: the default
    // Where the key pair and the connections are kept across restarts; empty: nowhere (a new
    // key and no connection at every start).
    std::string stateDirectory;
    // The rules of a user's own new password (nwlogin --change-password).
    PasswordPolicy policy;
    // Connections not used for longer are cleared (--idle-limit).
    std::chrono::seconds idleLimit{7 * 24 * 3600};
};

// Serves until stopFd becomes readable. The accounts file is read again whenever it has
// changed. Returns the process exit value; problems are written to log.
int RunServer(const ServerOptions& options, int stopFd, std::ostream& log);

}  // namespace dw::fileserver
