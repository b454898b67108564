// The workstation shell's login state: the file NWSHELL.DAT in the Windows directory, written
// by nwlogin (mode 0600, replaced atomically) and removed by nwlogout. One "Key=Value" line each:
//   Server=NAME  ServerAddress=a.b.c.d  ServerPort=N  Network=HEX  Connection=N
//   LoginName=NAME  SessionKey=32 hexadecimal digits
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ipx/ipv4_endpoint.h"
#include "platform/netware/fileserver_protocol.h"

namespace dw::netware {

inline constexpr const char* kLoginStateFile = "NWSHELL.DAT";

struct LoginState {
    std::string serverName;
    ipx::UdpEndpoint server;
    ipx::NetworkNumber network{};
    uint32_t connection = 0;
    std::string loginName;
    SessionKey key{};
};

// The state file's path in the Windows directory.
std::string LoginStatePath();

// nullopt when the file is missing or is not a complete, well-formed state. The file is read
// only when it is a regular file (not a link, FIFO, device or directory) of at most 4096
// bytes; anything else is reported once on standard error.
std::optional<LoginState> ReadLoginState(const std::string& path);
// The state a file's text holds; nullopt when it is not complete and well-formed.
std::optional<LoginState> ParseLoginState(std::string_view text);
// Replaces the file atomically with mode 0600; on failure returns false with *problem set.
bool WriteLoginState(const std::string& path, const LoginState& state, std::string* problem);
// Removes the file; true when it is gone afterwards.
bool RemoveLoginState(const std::string& path);

}  // namespace dw::netware
