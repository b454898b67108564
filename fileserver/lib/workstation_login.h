// Logging a workstation in to a file server and out again (nwlogin, nwlogout).
#pragma once

#include <optional>
#include <string>

#include "ipx/net_config.h"
#include "netware/login_state.h"

namespace dw::fileserver {

enum class LoginOutcome {
    LoggedIn,
    NoSuchServer,   // no server of that name answered
    NoAnswer,       // the server was found but did not answer the log-in
    Refused,        // no such user, or the wrong password
    ServerFull,
    Failed,         // this workstation cannot use the network
};

struct LoginResult {
    LoginOutcome outcome = LoginOutcome::Failed;
    netware::LoginState state;   // with LoggedIn
    std::string problem;         // with Failed
};

// Finds the server (directed to serverAddress when given, else by a broadcast question on
// the segment) and logs user in with password.
LoginResult LogIn(const ipx::IpxConfig& config, const std::string& serverName,
                  std::optional<ipx::Ipv4> serverAddress, const std::string& user, const std::string& password);

// Ends the connection of `state`; true when the server confirmed it.
bool LogOut(const ipx::IpxConfig& config, const netware::LoginState& state);

}  // namespace dw::fileserver
