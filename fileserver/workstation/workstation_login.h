// Logging a workstation in to a file server and out again (nwlogin, nwlogout).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/ipx/net_config.h"
#include "platform/netware/login_state.h"

namespace dw::fileserver {

enum class LoginOutcome {
    LoggedIn,
    NoSuchServer,  // no server of that name answered
    NoAnswer,      // the server was found but did not answer the log-in
    Refused,       // no such user, or the wrong password
    ServerFull,
    Failed,      // this workstation cannot use the network
    KeyChanged,  // the server's key is not the one this workstation knows for that name
};

struct LoginResult {
    LoginOutcome outcome = LoginOutcome::Failed;
    netware::LoginState state;       // with LoggedIn
    netware::PublicKey serverKey{};  // with LoggedIn
    std::string problem;             // with Failed
};

// Asks the server found whether an earlier key of its vouches for the key it has now: true only
// when the server proves it holds that earlier key's private half (KeyEndorsement).
using EndorsementAsk = std::function<bool(const netware::PublicKey& earlier)>;
// Whether the server found under a name may be given the password: true to go on. The
// known-servers file's check (KnownServers::check) is the one nwlogin uses, asking for an
// endorsement when the key is not the one it knows; the default takes any key.
using ServerKeyCheck =
    std::function<bool(const std::string& name, const netware::PublicKey& key, const EndorsementAsk& endorsedBy)>;

// Finds the server (directed to serverAddress when given, else by a broadcast question on
// the segment), asks it for a log-in challenge and logs user in with password.
LoginResult LogIn(const ipx::IpxConfig& config, const std::string& serverName, std::optional<ipx::Ipv4> serverAddress,
                  const std::string& user, const std::string& password, const ServerKeyCheck& keyCheck = {});

enum class ChangeOutcome {
    Changed,
    NoSuchServer,
    NoAnswer,
    Refused,   // no such user, or the wrong old password
    Rejected,  // the new password does not meet the server's rules
    Failed,
    KeyChanged,
};

struct ChangeResult {
    ChangeOutcome outcome = ChangeOutcome::Failed;
    std::string problem;  // with Failed
};

// Gives `user` the password `newPassword`, proving `oldPassword`: sealed for the server's key as
// a log-in is, after the same key check.
ChangeResult ChangePassword(const ipx::IpxConfig& config, const std::string& serverName,
                            std::optional<ipx::Ipv4> serverAddress, const std::string& user,
                            const std::string& oldPassword, const std::string& newPassword,
                            const ServerKeyCheck& keyCheck = {});

// The servers this workstation has logged in to, with the key each had at the first log-in:
// KNOWNSRV.DAT in the Windows directory, one "NAME KEY" line each (KEY: 64 hexadecimal digits),
// written atomically with mode 0600.
inline constexpr const char* kKnownServersFile = "KNOWNSRV.DAT";
class KnownServers {
public:
    explicit KnownServers(std::string path) : path_(std::move(path)) {}
    // The path in the Windows directory.
    static std::string DefaultPath();

    enum class Verdict { Known, New, Changed, Unreadable };
    // Known: the name has this key. New: the name is not known yet. Changed: it has another key.
    Verdict check(const std::string& name, const netware::PublicKey& key) const;
    // Records the key of a name not known yet.
    bool remember(const std::string& name, const netware::PublicKey& key, std::string* problem) const;
    // The key known for a name.
    std::optional<netware::PublicKey> known(const std::string& name) const;
    // Puts `key` in place of the key known for the name.
    bool replace(const std::string& name, const netware::PublicKey& key, std::string* problem) const;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// What the server says of a workstation's connection.
enum class ConnectionStatus {
    Alive,     // the server knows it (for EndConnection: and has ended it now)
    Cleared,   // the server ended it: an admin cleared it, or its account was removed, disabled
               // or given a new password
    Expired,   // the server ended it because it was not used for longer than its idle limit
    NoAnswer,  // no answer: the server is away, or does not know the connection at all
};

// Asks the server whether the connection of `state` is alive.
ConnectionStatus CheckConnection(const ipx::IpxConfig& config, const netware::LoginState& state);
// Ends the connection of `state`.
ConnectionStatus EndConnection(const ipx::IpxConfig& config, const netware::LoginState& state);
// Ends the connection of `state`; true when the server confirmed it.
bool LogOut(const ipx::IpxConfig& config, const netware::LoginState& state);

}  // namespace dw::fileserver
