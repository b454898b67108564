// The server's state folder: its key pair (server.key) and its connections (connections), each
// file replaced atomically with mode 0600, so that a restart keeps every workstation logged in
// and the key that workstations have pinned.
//
//   server.key:   one line, the X25519 private key in 64 hexadecimal digits
//   connections:  one line per connection,
//                 NUMBER:LOGINNAME:OBJECTID:NETWORK:NODE:LOGINTIME:KEYHASH
//                 (network 8 and node 12 hexadecimal digits, login time in seconds since 1970,
//                 KEYHASH the SHA-256 of the session key in 64 hexadecimal digits)
#pragma once

#include <optional>
#include <string>

#include "fileserver/server/connection_table.h"
#include "fileserver/common/login_seal.h"

namespace dw::fileserver {

inline constexpr const char* kServerKeyFile = "server.key";
inline constexpr const char* kConnectionsFile = "connections";

// The default folder: $STATE_DIRECTORY, else $XDG_STATE_HOME/nwserver, else
// $HOME/.local/state/nwserver; empty when none of them is set.
std::string DefaultStateDirectory();

class ServerState {
public:
    explicit ServerState(std::string directory) : directory_(std::move(directory)) {}

    // Creates the folder (and its parents) when missing, the folder itself with mode 0700.
    bool prepare(std::string* problem) const;
    // The saved key pair, or a new one that is saved at once.
    std::optional<KeyPair> loadOrMakeKeys(std::string* problem) const;
    // Puts the saved connections into `table`; a missing file is no connection. A malformed
    // file is refused as a whole.
    bool loadConnections(ConnectionTable* table, std::string* problem) const;
    bool saveConnections(const ConnectionTable& table, std::string* problem) const;

    const std::string& directory() const { return directory_; }

private:
    std::string path(const char* file) const { return directory_ + "/" + file; }
    std::string directory_;
};

}  // namespace dw::fileserver
