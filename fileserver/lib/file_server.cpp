/*
 * Turns one received packet into at most one reply packet. handle filters and decodes the packet
 * and addresses the reply, answer acts on the function asked for, and login opens the sealed
 * credentials, checks them and adds a connection. A nullopt from an inner step travels up to
 * handle and means that nothing is sent, while a refusal the client is told of travels as a
 * completion code in an ordinary reply.
 */
#include "lib/file_server.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "nwnetapi.h"

namespace dw::fileserver {

using netware::Completion;
using netware::Function;
using netware::Reply;
using netware::Request;

namespace {

// When a 65th log-in is remembered the oldest is dropped, and a repeat of that one is then treated
// as new.
constexpr size_t kRecentLogins = 64;

// tm_year counts from 1900 and tm_mon from 0, so March 2025 (125 and 2) becomes year 25, month 3.
// The time is in the server's local zone.
netware::LoginTime LoginTimeOf(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    return {static_cast<uint8_t>(local.tm_year % 100), static_cast<uint8_t>(local.tm_mon + 1),
            static_cast<uint8_t>(local.tm_mday),        static_cast<uint8_t>(local.tm_hour),
            static_cast<uint8_t>(local.tm_min),         static_cast<uint8_t>(local.tm_sec),
            static_cast<uint8_t>(local.tm_wday)};
}

// The stores go through a volatile pointer so that the compiler cannot drop them as dead writes to
// a buffer about to be freed.
template <typename Bytes>
void Wipe(Bytes& bytes) {
    volatile char* p = reinterpret_cast<volatile char*>(bytes.data());
    for (size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
}

}  // namespace

// getrandom may fill only part of the buffer or be interrupted by a signal, so the loop goes on
// from the bytes already done.
bool SystemRandom(std::span<uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t got = getrandom(bytes.data() + done, bytes.size() - done, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

FileServer::FileServer(std::string name, KeyPair keys, size_t capacity, RandomSource random)
    : name_(std::move(name)), keys_(std::move(keys)), connections_(capacity), random_(std::move(random)) {}

std::optional<Outgoing> FileServer::handle(const ipx::IpxPacket& packet) {
    if (packet.destinationSocket() != netware::kFileServerSocket) return std::nullopt;
    if (packet.header.packetType != netware::kFileServerPacketType) return std::nullopt;
    auto request = netware::DecodeRequest(packet.data);
    if (!request) return std::nullopt;
    auto reply = answer(*request, packet);
    if (!reply) return std::nullopt;
    reply->function = request->function;
    reply->sequence = request->sequence;

    Outgoing out;
    out.header.packetType = netware::kFileServerPacketType;
    std::memcpy(out.header.destNetwork, packet.header.sourceNetwork, 4);
    std::memcpy(out.header.destNode, packet.header.sourceNode, 6);
    out.header.destSocket = packet.header.sourceSocket;
    ipx::WriteHighLow(&out.header.sourceSocket, netware::kFileServerSocket);
    out.data = netware::EncodeReply(*reply);
    out.to = packet.from;
    return out;
}

std::optional<Reply> FileServer::answer(const Request& request, const ipx::IpxPacket& packet) {
    Reply reply;
    if (request.function == Function::FindServer) {
        if (!netware::SameName(request.serverName, name_)) return std::nullopt;
        reply.name = name_;
        reply.serverKey = keys_.publicKey();
        return reply;
    }
    if (request.function == Function::Login) return login(request, packet);

    // This one check stands before the whole switch, so a function added there is authenticated
    // too, as long as it is not answered above this line.
    const Connection* asking = connections_.authenticate(request.connection, request.key, packet.sourceNode());
    if (!asking) return std::nullopt;
    switch (request.function) {
        case Function::Logout: connections_.remove(asking->number); break;
        case Function::Alive: break;
        case Function::ServerName: reply.name = name_; break;
        case Function::ConnectionInfo:
        case Function::ConnectionAddress: {
            const Connection* target = connections_.find(request.target);
            if (!target) {
                reply.completion = Completion::NoSuchConnection;
                break;
            }
            reply.name = target->loginName;
            reply.objectId = target->objectId;
            reply.objectType = NWNET_OT_USER;
            reply.loginTime = LoginTimeOf(target->loginTime);
            reply.network = target->network;
            reply.node = target->node;
            reply.socket = 0;
            break;
        }
        case Function::FindServer:
        case Function::Login: break;
    }
    return reply;
}

void FileServer::remember(const netware::PublicKey& clientKey, uint32_t connection) {
    recentLogins_.push_back({clientKey, connection});
    if (recentLogins_.size() > kRecentLogins) recentLogins_.pop_front();
}

// The credentials are opened before the recent log-ins are searched, so a repeated request must
// also unseal under the key agreed from its client key. Until that has worked, each failure ends
// in silence.
std::optional<Reply> FileServer::login(const Request& request, const ipx::IpxPacket& packet) {
    auto key = keys_.agree(request.clientKey, true);
    if (!key) return std::nullopt;
    auto plain = Unseal(*key, SealDirection::ToServer, request.sealed);
    if (!plain) return std::nullopt;
    auto credentials = netware::DecodeCredentials(*plain);
    Wipe(*plain);
    if (!credentials) return std::nullopt;

    struct WipeOnExit {
        std::string& text;
        ~WipeOnExit() { Wipe(text); }
    } wipePassword{credentials->password};

    Reply reply;
    const Connection* connection = nullptr;
    // A request sent again because its answer was lost gets the same connection back.
    auto recent = std::find_if(recentLogins_.begin(), recentLogins_.end(),
                               [&](const RecentLogin& login) { return login.clientKey == request.clientKey; });
    if (recent != recentLogins_.end()) {
        connection = connections_.find(recent->connection);
        // A remembered log-in whose connection is gone, or that now comes from another node, is
        // dropped instead of being logged in anew.
        if (!connection || connection->node != packet.sourceNode()) return std::nullopt;
    } else {
        const Account* account = accounts_.find(credentials->name);
        // account may be null here. CheckPassword is true only with an account, which is what
        // allows the dereferences below.
        if (!CheckPassword(account, credentials->password)) {
            reply.completion = Completion::LoginRefused;
            return reply;
        }
        Connection added;
        // The name comes from the account, not the request, so it has the case it was created
        // with.
        added.loginName = account->name;
        added.objectId = account->objectId;
        std::memcpy(added.network.data(), packet.header.sourceNetwork, 4);
        added.node = packet.sourceNode();
        added.loginTime = std::time(nullptr);
        if (!random_(added.key)) return std::nullopt;
        connection = connections_.add(std::move(added));
        if (!connection) {
            reply.completion = Completion::ServerFull;
            return reply;
        }
        // Only a log-in that got a connection is remembered; after a refusal or a full table, the
        // same request is checked afresh.
        remember(request.clientKey, connection->number);
    }
    // New and repeated log-ins meet here, so a repeat is granted the same number and session key.
    netware::Grant grant{connection->number, connection->key};
    auto granted = netware::EncodeGrant(grant);
    reply.sealed = Seal(*key, SealDirection::ToClient, granted);
    Wipe(granted);
    if (reply.sealed.empty()) return std::nullopt;
    return reply;
}

}  // namespace dw::fileserver
