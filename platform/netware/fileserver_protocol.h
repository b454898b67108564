// The file server's protocol: the requests a workstation sends in IPX packets to the server's
// socket 0x0451 and the server's replies. Shared by the workstation shell, nwlogin, nwlogout
// and nwserver. docs/fileserver-protocol.md describes the bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/ipx/ipv4_endpoint.h"

namespace dw::netware {

inline constexpr uint16_t kFileServerSocket = 0x0451;
inline constexpr uint8_t kFileServerPacketType = 17;
inline constexpr uint8_t kProtocolVersion = 1;
inline constexpr size_t kMaxNameLength = 47;  // server and login names
inline constexpr size_t kMaxPasswordLength = 127;
inline constexpr size_t kRequestHeaderSize = 24;
inline constexpr size_t kReplyHeaderSize = 5;
inline constexpr size_t kSealOverhead = 16;  // the authentication tag of a sealed body
inline constexpr size_t kLoginTimeSize = 7;

using SessionKey = std::array<uint8_t, 16>;
using PublicKey = std::array<uint8_t, 32>;
using LoginTime = std::array<uint8_t, kLoginTimeSize>;
using Challenge = std::array<uint8_t, 16>;

enum class Function : uint8_t {
    FindServer = 0x01,  // who is server NAME? (broadcast or directed; no session key)
    Login = 0x02,       // sealed name and password; no session key
    Logout = 0x03,
    Alive = 0x04,
    ConnectionInfo = 0x05,
    ConnectionAddress = 0x06,
    ServerName = 0x07,
    LoginChallenge = 0x08,  // a fresh challenge for one log-in from this node; no session key
    ChangePassword = 0x09,  // sealed name, old and new password, as a log-in; no session key
    KeyEndorsement = 0x0A,  // does the holder of an earlier key vouch for today's? no session key
};

enum class Completion : uint8_t {
    Ok = 0x00,
    LoginRefused = 0x01,  // no such user, or the wrong password
    NoSuchConnection = 0x02,
    ServerFull = 0x03,
    // The asking connection was ended by the server: cleared by an admin, or its account was
    // removed, disabled or given a new password. Answered only to a request that carries that
    // connection's number and session key from its node, so it tells nothing to anyone else.
    ConnectionCleared = 0x04,
    // ChangePassword: the new password does not meet the server's password policy (the old one
    // was right).
    PasswordRejected = 0x05,
};

// Whether a request of this function carries a connection number and its session key.
bool Authenticated(Function function);

// Names are compared ignoring the case of the letters A to Z.
bool SameName(std::string_view a, std::string_view b);

// A name as it may stand on the wire: 1 to 47 bytes, none of them a control character.
bool ValidName(std::string_view name);

struct Request {
    Function function = Function::Alive;
    uint16_t sequence = 0;
    uint32_t connection = 0;      // the asking connection (authenticated requests)
    SessionKey key{};             // its session key (authenticated requests)
    std::string serverName;       // FindServer
    PublicKey clientKey{};        // Login, ChangePassword: the client's one-time public key
    Challenge challenge{};        // Login, ChangePassword: the server's challenge, bound to the sealed body
    std::vector<uint8_t> sealed;  // Login, ChangePassword: the sealed credentials
    uint32_t target = 0;          // ConnectionInfo, ConnectionAddress
    PublicKey earlierKey{};       // KeyEndorsement: the key the workstation knows
};

struct Reply {
    Function function = Function::Alive;
    uint16_t sequence = 0;
    Completion completion = Completion::Ok;
    // With Completion::Ok only:
    std::string name;              // FindServer, ServerName: server; ConnectionInfo: login name
    PublicKey serverKey{};         // FindServer
    std::vector<uint8_t> sealed;   // Login: the sealed grant; ChangePassword: a sealed empty body;
                                   // KeyEndorsement: today's key sealed with the earlier one
    Challenge challenge{};         // LoginChallenge
    uint32_t objectId = 0;         // ConnectionInfo
    uint16_t objectType = 0;       // ConnectionInfo
    LoginTime loginTime{};         // ConnectionInfo
    ipx::NetworkNumber network{};  // ConnectionAddress, ConnectionInfo
    ipx::NodeAddress node{};       // ConnectionAddress, ConnectionInfo
    uint16_t socket = 0;           // ConnectionAddress
};

std::vector<uint8_t> EncodeRequest(const Request& request);
// nullopt for anything that is not exactly a well-formed request.
std::optional<Request> DecodeRequest(std::span<const uint8_t> bytes);

std::vector<uint8_t> EncodeReply(const Reply& reply);
std::optional<Reply> DecodeReply(std::span<const uint8_t> bytes);

// What the login request seals: the login name and the password.
struct Credentials {
    std::string name;
    std::string password;
};
std::vector<uint8_t> EncodeCredentials(const Credentials& credentials);
std::optional<Credentials> DecodeCredentials(std::span<const uint8_t> bytes);

// What a password change seals: the login name, the password it has and the new one.
struct PasswordChange {
    std::string name;
    std::string oldPassword;
    std::string newPassword;
};
std::vector<uint8_t> EncodePasswordChange(const PasswordChange& change);
std::optional<PasswordChange> DecodePasswordChange(std::span<const uint8_t> bytes);

// What the login reply seals: the new connection's number and session key.
struct Grant {
    uint32_t connection = 0;
    SessionKey key{};
};
inline constexpr size_t kGrantSize = 4 + sizeof(SessionKey);
std::vector<uint8_t> EncodeGrant(const Grant& grant);
std::optional<Grant> DecodeGrant(std::span<const uint8_t> bytes);

}  // namespace dw::netware
