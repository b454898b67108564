#include "fileserver/server/file_server.h"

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

constexpr size_t kAnsweredLogins = 64;

netware::LoginTime LoginTimeOf(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    return {static_cast<uint8_t>(local.tm_year % 100), static_cast<uint8_t>(local.tm_mon + 1),
            static_cast<uint8_t>(local.tm_mday),       static_cast<uint8_t>(local.tm_hour),
            static_cast<uint8_t>(local.tm_min),        static_cast<uint8_t>(local.tm_sec),
            static_cast<uint8_t>(local.tm_wday)};
}

template <typename Bytes>
void Wipe(Bytes& bytes) {
    volatile char* p = reinterpret_cast<volatile char*>(bytes.data());
    for (size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
}

std::string NodeKey(const ipx::NodeAddress& node) { return std::string(node.begin(), node.end()); }

}  // namespace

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
    : name_(std::move(name)),
      keys_(std::make_unique<KeyPair>(std::move(keys))),
      connections_(capacity),
      random_(std::move(random)),
      checks_(std::make_unique<LoginChecks>(*keys_, accountLimits_)) {}

Outgoing FileServer::Answer(const ipx::IpxPacket& packet, Reply reply, const Request& request) {
    reply.function = request.function;
    reply.sequence = request.sequence;
    Outgoing out;
    out.header.packetType = netware::kFileServerPacketType;
    std::memcpy(out.header.destNetwork, packet.header.sourceNetwork, 4);
    std::memcpy(out.header.destNode, packet.header.sourceNode, 6);
    out.header.destSocket = packet.header.sourceSocket;
    ipx::WriteHighLow(&out.header.sourceSocket, netware::kFileServerSocket);
    out.data = netware::EncodeReply(reply);
    out.to = packet.from;
    return out;
}

std::optional<Outgoing> FileServer::handle(const ipx::IpxPacket& packet) {
    if (packet.destinationSocket() != netware::kFileServerSocket) return std::nullopt;
    if (packet.header.packetType != netware::kFileServerPacketType) return std::nullopt;
    auto request = netware::DecodeRequest(packet.data);
    if (!request) return std::nullopt;
    if (request->function == Function::Login) return login(*request, packet);
    auto reply = answer(*request, packet);
    if (!reply) return std::nullopt;
    return Answer(packet, std::move(*reply), *request);
}

std::optional<Reply> FileServer::answer(const Request& request, const ipx::IpxPacket& packet) {
    Reply reply;
    if (request.function == Function::FindServer) {
        if (!netware::SameName(request.serverName, name_)) return std::nullopt;
        reply.name = name_;
        reply.serverKey = keys_->publicKey();
        return reply;
    }
    if (request.function == Function::LoginChallenge) return challenge(packet);

    const Connection* asking = connections_.authenticate(request.connection, request.key, packet.sourceNode());
    if (!asking) return std::nullopt;
    switch (request.function) {
    case Function::Logout:
        connections_.remove(asking->number);
        changed_ = true;
        break;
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
    case Function::Login:
    case Function::LoginChallenge: break;
    }
    return reply;
}

std::optional<Reply> FileServer::challenge(const ipx::IpxPacket& packet) {
    const auto now = std::chrono::steady_clock::now();
    while (!challenges_.empty() && (challenges_.front().until <= now || challenges_.size() >= kMaxChallenges)) {
        challenges_.pop_front();
    }
    // A node has a few challenges out at a time; asking for more retires its oldest.
    const ipx::NodeAddress node = packet.sourceNode();
    size_t held = static_cast<size_t>(std::count_if(
        challenges_.begin(), challenges_.end(), [&](const IssuedChallenge& issued) { return issued.node == node; }));
    if (held >= kMaxChallengesPerNode) {
        challenges_.erase(std::find_if(challenges_.begin(), challenges_.end(),
                                       [&](const IssuedChallenge& issued) { return issued.node == node; }));
    }
    IssuedChallenge issued{{}, node, now + kChallengeLifetime};
    if (!random_(issued.challenge)) return std::nullopt;
    challenges_.push_back(issued);
    Reply reply;
    reply.challenge = issued.challenge;
    return reply;
}

bool FileServer::takeChallenge(const netware::Challenge& challenge, const ipx::NodeAddress& node) {
    const auto now = std::chrono::steady_clock::now();
    auto it = std::find_if(challenges_.begin(), challenges_.end(), [&](const IssuedChallenge& issued) {
        return issued.challenge == challenge && issued.node == node;
    });
    if (it == challenges_.end()) return false;
    const bool fresh = it->until > now;
    challenges_.erase(it);
    return fresh;
}

std::optional<Outgoing> FileServer::login(const Request& request, const ipx::IpxPacket& packet) {
    const ipx::NodeAddress node = packet.sourceNode();
    // A request sent again because its answer was lost gets the same answer, from the same
    // node only; one still being checked gets nothing more.
    auto answered = std::find_if(answered_.begin(), answered_.end(),
                                 [&](const AnsweredLogin& login) { return login.clientKey == request.clientKey; });
    if (answered != answered_.end()) {
        if (answered->node != node) return std::nullopt;
        Outgoing again = answered->answer;
        again.to = packet.from;
        return again;
    }
    if (std::find(inProgress_.begin(), inProgress_.end(), request.clientKey) != inProgress_.end()) return std::nullopt;
    // Only a challenge this node was given and has not used makes the log-in fresh: a recorded
    // request replayed later, or from elsewhere, gets no answer and costs nothing.
    if (!takeChallenge(request.challenge, node)) return std::nullopt;
    if (!nodeLimits_.allowed(NodeKey(node))) {
        Reply refused;
        refused.completion = Completion::LoginRefused;
        return Answer(packet, refused, request);
    }
    if (!checks_->start({request, packet, accounts_})) return std::nullopt;
    inProgress_.push_back(request.clientKey);
    return std::nullopt;
}

std::vector<Outgoing> FileServer::finishLogins(int timeoutMs) {
    std::vector<Outgoing> answers;
    for (LoginVerdict& verdict : checks_->finished(timeoutMs)) {
        const netware::PublicKey clientKey = verdict.job.request.clientKey;
        inProgress_.erase(std::remove(inProgress_.begin(), inProgress_.end(), clientKey), inProgress_.end());
        if (auto answer = finish(std::move(verdict))) answers.push_back(std::move(*answer));
    }
    return answers;
}

std::optional<Outgoing> FileServer::finish(LoginVerdict verdict) {
    const ipx::IpxPacket& packet = verdict.job.packet;
    const Request& request = verdict.job.request;
    const ipx::NodeAddress node = packet.sourceNode();
    Reply reply;
    switch (verdict.outcome) {
    case LoginVerdict::Outcome::Drop: nodeLimits_.refused(NodeKey(node)); return std::nullopt;
    case LoginVerdict::Outcome::Refused: nodeLimits_.refused(NodeKey(node)); [[fallthrough]];
    case LoginVerdict::Outcome::Limited:
        reply.completion = Completion::LoginRefused;
        return Answer(packet, reply, request);
    case LoginVerdict::Outcome::Granted: break;
    }
    nodeLimits_.clear(NodeKey(node));
    Connection added;
    added.loginName = verdict.accountName;
    added.objectId = verdict.objectId;
    std::memcpy(added.network.data(), packet.header.sourceNetwork, 4);
    added.node = node;
    added.loginTime = std::time(nullptr);
    netware::SessionKey sessionKey{};
    if (!random_(sessionKey)) return std::nullopt;
    added.keyHash = HashSessionKey(sessionKey);
    // One connection per workstation: a new log-in ends the one the workstation had.
    connections_.removeAt(added.network, added.node);
    changed_ = true;
    const Connection* connection = connections_.add(std::move(added));
    if (!connection) {
        Wipe(sessionKey);
        reply.completion = Completion::ServerFull;
        return Answer(packet, reply, request);
    }
    netware::Grant grant{connection->number, sessionKey};
    auto granted = netware::EncodeGrant(grant);
    reply.sealed = Seal(*verdict.key, SealDirection::ToClient, granted);
    Wipe(granted);
    Wipe(sessionKey);
    Wipe(grant.key);
    if (reply.sealed.empty()) return std::nullopt;
    Outgoing out = Answer(packet, std::move(reply), request);
    answered_.push_back({request.clientKey, node, out});
    if (answered_.size() > kAnsweredLogins) answered_.pop_front();
    return out;
}

}  // namespace dw::fileserver
