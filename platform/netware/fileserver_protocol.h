// The file server's protocol: the requests a workstation sends in IPX packets to the server's
// socket 0x0451 and the server's replies. Shared by the workstation shell, nwlogin, nwlogout
// and nwserver. docs/fileserver-protocol.md describes the bytes.
//
// After log-in no secret travels: a request of a connection carries its number, a counter that
// the server takes once only, and a MAC under the session key over everything before it; the
// server's answer carries a MAC under the same key over the request's MAC and the answer, so an
// answer fits exactly the question it answers and only the server can make one.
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
inline constexpr uint8_t kProtocolVersion = 2;
inline constexpr size_t kMaxNameLength = 47;  // server and login names
inline constexpr size_t kMaxPasswordLength = 127;
inline constexpr size_t kRequestHeaderSize = 18;
inline constexpr size_t kReplyHeaderSize = 7;
inline constexpr size_t kMacSize = 16;       // the MAC that ends an authenticated request or reply
inline constexpr size_t kSealOverhead = 16;  // the authentication tag of a sealed body
inline constexpr size_t kLoginTimeSize = 7;

using SessionKey = std::array<uint8_t, 16>;
using PublicKey = std::array<uint8_t, 32>;
using LoginTime = std::array<uint8_t, kLoginTimeSize>;
using Challenge = std::array<uint8_t, 16>;
using Mac = std::array<uint8_t, kMacSize>;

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
    // The asking connection was ended by the server because it was not used for longer than
    // the server's idle limit. Told as ConnectionCleared is.
    ConnectionExpired = 0x06,
};

// Whether a request of this function is a connection's: it carries the connection number, a
// counter and a MAC under the session key, and so does its answer.
bool Authenticated(Function function);

// Names are compared ignoring the case of the letters A to Z.
bool SameName(std::string_view a, std::string_view b);

// A name as it may stand on the wire: 1 to 47 bytes, none of them a control character.
bool ValidName(std::string_view name);

struct Request {
    Function function = Function::Alive;
    uint32_t id = 0;              // the client's random choice; echoed by the answer
    uint32_t connection = 0;      // the asking connection (authenticated requests)
    uint64_t counter = 0;         // authenticated requests: never the same twice for a connection
    SessionKey key{};             // its session key: makes the MAC, never on the wire
    Mac mac{};                    // authenticated requests: as decoded (EncodeRequest makes it)
    std::string serverName;       // FindServer
    PublicKey clientKey{};        // Login, ChangePassword: the client's one-time public key
    Challenge challenge{};        // Login, ChangePassword: the server's challenge, bound to the sealed body
    std::vector<uint8_t> sealed;  // Login, ChangePassword: the sealed credentials
    uint32_t target = 0;          // ConnectionInfo, ConnectionAddress
    PublicKey earlierKey{};       // KeyEndorsement: the key the workstation knows
};

struct Reply {
    Function function = Function::Alive;
    uint32_t id = 0;  // the id of the request it answers
    Completion completion = Completion::Ok;
    uint32_t target = 0;  // ConnectionInfo, ConnectionAddress: the connection asked about (any completion)
    Mac mac{};            // authenticated functions: as decoded (EncodeReply makes it)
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

// An authenticated request ends with its MAC under request.key.
std::vector<uint8_t> EncodeRequest(const Request& request);
// nullopt for anything that is not exactly a well-formed request. The MAC is not checked here
// (the key is the server's to find): RequestAuthentic does that.
std::optional<Request> DecodeRequest(std::span<const uint8_t> bytes);
// Whether the encoded request's MAC is right for `key` (compared in constant time).
bool RequestAuthentic(std::span<const uint8_t> bytes, const SessionKey& key);

// The reply to an authenticated request ends with a MAC under `key` over `answered` (the
// request's MAC) and the reply; other replies carry none, and the two arguments are unused.
std::vector<uint8_t> EncodeReply(const Reply& reply, const SessionKey& key = {}, const Mac& answered = {});
std::optional<Reply> DecodeReply(std::span<const uint8_t> bytes);
// Whether the encoded reply's MAC is the one the server holding `key` makes when answering the
// request whose MAC is `answered`.
bool ReplyAuthentic(std::span<const uint8_t> bytes, const SessionKey& key, const Mac& answered);

// What the login request seals: the workstation's network and node (the server refuses a
// log-in that comes from another sender than the one sealed), the login name and the password;
// padded with zeros to kCredentialsSize, so that its length tells nothing.
struct Credentials {
    ipx::NetworkNumber network{};
    ipx::NodeAddress node{};
    std::string name;
    std::string password;
};
inline constexpr size_t kCredentialsSize = 4 + 6 + 1 + kMaxNameLength + 1 + kMaxPasswordLength;
inline constexpr size_t kPasswordChangeSize = kCredentialsSize + 1 + kMaxPasswordLength;
std::vector<uint8_t> EncodeCredentials(const Credentials& credentials);
std::optional<Credentials> DecodeCredentials(std::span<const uint8_t> bytes);

// What a password change seals: the workstation's network and node, the login name, the
// password it has and the new one; padded to kPasswordChangeSize.
struct PasswordChange {
    ipx::NetworkNumber network{};
    ipx::NodeAddress node{};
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
