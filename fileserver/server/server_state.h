// The server's state folder: its key pair (server.key), its connections (connections) and the
// accounts' last log-ins (last-logins), each file replaced atomically with mode 0600, so that a
// restart keeps every workstation logged in and the key that workstations have pinned; and the
// admins' requests to clear connections (clear-requests), which the running server takes.
//
//   server.key:      one line, the X25519 private key in 64 hexadecimal digits
//   connections:     one line per connection,
//                    NUMBER:LOGINNAME:OBJECTID:NETWORK:NODE:LOGINTIME:KEY:LASTUSE:COUNTER
//                    (network 8 and node 12 hexadecimal digits, times in seconds since 1970,
//                    KEY the session key in 32 hexadecimal digits, COUNTER the highest request
//                    counter taken, below which none counts after a restart; an older server's
//                    line, with a key hash, is skipped: its workstation logs in again)
//   last-logins:     one line per account that has logged in, NAME:TIME
//   clear-requests:  one line per request, "connection N" or "account NAME"; appended by
//                    `nwserver conn clear` under clear-requests.lock, emptied by the server
//
// The folder is the server's own: a folder of another user or writable by others is refused at
// start, and so is a file of it that is not a regular file of the server's user (or root),
// writable only by its owner, and of a bounded size; the key files also may not be readable by
// others. A planted key or connection, a FIFO or a link to a device never gets read.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/regular_file.h"
#include "fileserver/server/connection_table.h"
#include "fileserver/common/login_seal.h"

namespace dw::fileserver {

inline constexpr const char* kServerKeyFile = "server.key";
inline constexpr const char* kConnectionsFile = "connections";
inline constexpr const char* kLastLoginsFile = "last-logins";
inline constexpr const char* kEarlierKeysFile = "server.key.earlier";
inline constexpr const char* kKeyFingerprintFile = "key-fingerprint";
// How many earlier keys are kept to vouch for today's.
inline constexpr size_t kMaxEarlierKeys = 8;
inline constexpr const char* kClearRequestsFile = "clear-requests";

// The last log-in of each account, by its name as created.
using LastLogins = std::map<std::string, std::time_t>;

struct ClearRequest {
    uint32_t connection = 0;  // one connection, or
    std::string account;      // every connection of this account (when connection is 0)
};

// The default folder: $STATE_DIRECTORY, else $XDG_STATE_HOME/nwserver, else
// $HOME/.local/state/nwserver; empty when none of them is set.
std::string DefaultStateDirectory();

class ServerState {
public:
    explicit ServerState(std::string directory) : directory_(std::move(directory)) {}

    // Creates the folder (and its parents) when missing, the folder itself with mode 0700; refuses
    // a folder that is not the server's user's own or is writable by others, naming it.
    bool prepare(std::string* problem) const;
    // The saved key pair, or a new one that is saved at once (*made set then, when given).
    std::optional<KeyPair> loadOrMakeKeys(std::string* problem, bool* made = nullptr) const;
    // The keys the server had before, newest first (server.key.earlier: one private key a line,
    // as in server.key); unusable lines are skipped.
    std::vector<KeyPair> loadEarlierKeys() const;
    // Makes a new key pair: today's key becomes the newest earlier one (the oldest beyond
    // kMaxEarlierKeys is dropped) and the new one is saved as server.key. The running server
    // takes it when it next starts. The new and the earlier public key are given back.
    bool makeNewKey(netware::PublicKey* made, netware::PublicKey* earlier, std::string* problem) const;
    // Whether the key differs from the one of the last start, noting it for the next start.
    bool keyChangedSinceLastStart(const netware::PublicKey& key) const;
    // Puts the saved connections into `table`; a missing file is no connection. A malformed
    // file is refused as a whole.
    bool loadConnections(ConnectionTable* table, std::string* problem) const;
    // The saved connections as a list (an admin's view); nullopt with `problem` when the file
    // cannot be read or is malformed.
    std::optional<std::vector<Connection>> readConnections(std::string* problem) const;
    bool saveConnections(const ConnectionTable& table, std::string* problem) const;
    // A missing file is no log-in yet; a malformed line is skipped (the file only informs).
    LastLogins loadLastLogins() const;
    bool saveLastLogins(const LastLogins& logins, std::string* problem) const;

    // Adds a request for the running server (or the next one to start) to take.
    bool requestClear(const ClearRequest& request, std::string* problem) const;
    // Whether requests wait (the file is not empty): a stat, cheap enough to ask every second.
    bool clearRequested() const;
    // The waiting requests, leaving none; malformed lines are dropped. Gives up (for the next
    // second) when the lock is not had within kServerLockWaitMs.
    std::vector<ClearRequest> takeClearRequests(std::string* problem) const;

    const std::string& directory() const { return directory_; }
    std::string path(const char* file) const { return directory_ + "/" + file; }

private:
    // The folder's files are read as the profiles are (a regular file, no link, at most `limit`
    // bytes) and refused when another user than the server's (or root) owns them or others may
    // write them; `secret` files (the keys) also when others may read them.
    kernel::FileRead read(const char* file, size_t limit, bool secret = false) const;
    uid_t owner() const;

    std::string directory_;
};

}  // namespace dw::fileserver
