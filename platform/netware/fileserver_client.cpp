#include "platform/netware/fileserver_client.h"

#include <sys/random.h>

#include <chrono>
#include <cstring>

#include "platform/netware/internal/round_trip.h"

namespace dw::netware {

namespace {

uint16_t RandomWord() {
    uint16_t value = 0;
    if (getrandom(&value, sizeof value, 0) != sizeof value) {
        value = static_cast<uint16_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    return value;
}

}  // namespace

FileServerClient::FileServerClient(std::unique_ptr<ipx::IpxTransport> transport, uint16_t socket, uint16_t sequence)
    : transport_(std::move(transport)),
      socket_(socket),
      sequence_(sequence),
      roundTrip_(std::make_shared<RoundTrip>()),
      patience_(kForegroundPatience) {}

void FileServerClient::shareRoundTrip(std::shared_ptr<RoundTrip> roundTrip) {
    if (roundTrip) roundTrip_ = std::move(roundTrip);
}

std::unique_ptr<FileServerClient> FileServerClient::Open(const ipx::IpxConfig& config, int* error) {
    auto transport = ipx::IpxTransport::Open(config, ipx::IpxTransport::Kind::Dynamic, error);
    if (!transport) return nullptr;
    // A dynamic socket number, 0x4000 to 0x7FFF; the UDP port tells this client apart anyway.
    uint16_t socket = static_cast<uint16_t>(0x4000 | (RandomWord() & 0x3FFF));
    return std::unique_ptr<FileServerClient>(new FileServerClient(std::move(transport), socket, RandomWord()));
}

std::optional<ipx::IpxPacket> FileServerClient::exchange(
    const Request& request, const ServerLocation& to, bool broadcast,
    const std::function<bool(const ipx::IpxPacket&, const Reply&)>& wanted, Reply* reply) {
    IPXHeader header{};
    header.packetType = kFileServerPacketType;
    std::memcpy(header.destNetwork, to.network.data(), 4);
    ipx::NodeAddress node = broadcast ? ipx::kBroadcastNode : ipx::NodeOf(to.endpoint.address);
    std::memcpy(header.destNode, node.data(), 6);
    ipx::WriteHighLow(&header.destSocket, kFileServerSocket);
    ipx::WriteHighLow(&header.sourceSocket, socket_);
    std::vector<uint8_t> data = EncodeRequest(request);

    // Every try sends the same request, so an answer to an earlier try still counts while a
    // later one waits.
    using Clock = std::chrono::steady_clock;
    const RoundTrip::Schedule schedule = roundTrip_->begin(patience_);
    const auto start = Clock::now();
    const auto end = start + schedule.patience;
    int tries = 0;
    for (int attempt = 0; Clock::now() < end; ++attempt) {
        if (transport_->send(header, data, to.endpoint) != 0) return std::nullopt;
        ++tries;
        const auto deadline = std::min(Clock::now() + schedule.tryTimeout(attempt), end);
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) break;
            auto packet = transport_->receive(static_cast<int>(left));
            if (!packet) break;
            if (packet->destinationSocket() != socket_ || packet->sourceSocket() != kFileServerSocket) continue;
            if (!broadcast && packet->from != to.endpoint) continue;
            auto decoded = DecodeReply(packet->data);
            if (!decoded || decoded->function != request.function || decoded->sequence != request.sequence) continue;
            if (!wanted(*packet, *decoded)) continue;
            roundTrip_->finish(schedule, tries, true,
                               std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start));
            *reply = std::move(*decoded);
            return packet;
        }
    }
    if (tries > 0) roundTrip_->finish(schedule, tries, false, {});
    return std::nullopt;
}

std::optional<Reply> FileServerClient::ask(Request request, const ServerLocation& server) {
    request.sequence = sequence_++;
    Reply reply;
    auto any = [](const ipx::IpxPacket&, const Reply&) { return true; };
    if (!exchange(request, server, false, any, &reply)) return std::nullopt;
    return reply;
}

std::optional<FoundServer> FileServerClient::find(const std::string& name, std::optional<ipx::Ipv4> address) {
    Request request;
    request.function = Function::FindServer;
    request.sequence = sequence_++;
    request.serverName = name;
    const ipx::IpxConfig& config = transport_->config();
    ServerLocation to{address ? ipx::UdpEndpoint{*address, config.port} : transport_->broadcastEndpoint(),
                      config.network};
    auto named = [&](const ipx::IpxPacket&, const Reply& reply) {
        return reply.completion == Completion::Ok && SameName(reply.name, name);
    };
    Reply reply;
    auto packet = exchange(request, to, !address, named, &reply);
    if (!packet) return std::nullopt;
    FoundServer found;
    found.name = reply.name;
    found.key = reply.serverKey;
    found.location.endpoint = packet->from;
    std::memcpy(found.location.network.data(), packet->header.sourceNetwork, 4);
    return found;
}

}  // namespace dw::netware
