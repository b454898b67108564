#include "platform/netware/fileserver_client.h"

#include <sys/random.h>

#include <algorithm>
#include <atomic>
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

uint32_t RandomDword() {
    uint32_t value = 0;
    if (getrandom(&value, sizeof value, 0) != sizeof value) {
        value = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    return value;
}

// A connection's requests come from several programs of the workstation (the saver, nwlogout,
// nwlogin's check), none of which knows the others' counters: the counter is the wall clock in
// microseconds, and at least one more than this program's last, so that it never repeats and
// rises across programs as the server's replay window wants.
uint64_t NextCounter() {
    static std::atomic<uint64_t> last{0};
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const uint64_t clock = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
    uint64_t before = last.load();
    uint64_t next = 0;
    do {
        next = std::max(before + 1, clock);
    } while (!last.compare_exchange_weak(before, next));
    return next;
}

}  // namespace

FileServerClient::FileServerClient(std::unique_ptr<ipx::IpxTransport> transport, uint16_t socket)
    : transport_(std::move(transport)),
      socket_(socket),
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
    return std::unique_ptr<FileServerClient>(new FileServerClient(std::move(transport), socket));
}

std::optional<ipx::IpxPacket> FileServerClient::exchange(
    Request request, const ServerLocation& to, bool broadcast,
    const std::function<bool(const ipx::IpxPacket&, const Reply&)>& wanted, Reply* reply) {
    IPXHeader header{};
    header.packetType = kFileServerPacketType;
    std::memcpy(header.destNetwork, to.network.data(), 4);
    ipx::NodeAddress node = broadcast ? ipx::kBroadcastNode : ipx::NodeOf(to.endpoint.address);
    std::memcpy(header.destNode, node.data(), 6);
    ipx::WriteHighLow(&header.destSocket, kFileServerSocket);
    ipx::WriteHighLow(&header.sourceSocket, socket_);
    const bool authenticated = Authenticated(request.function);

    // Whatever came before this question answers nothing of it: a packet sent ahead of the
    // question, guessing it, is dropped here unread.
    while (transport_->receive(0)) {
    }
    // Every try is a request of its own (a new id, and for a connection a new counter and MAC,
    // since the server takes a counter once); an answer to any of them will do, so an answer to
    // an earlier try still counts while a later one waits.
    struct Sent {
        uint32_t id;
        Mac mac;
    };
    std::vector<Sent> sent;
    using Clock = std::chrono::steady_clock;
    const RoundTrip::Schedule schedule = roundTrip_->begin(patience_);
    const auto start = Clock::now();
    const auto end = start + schedule.patience;
    int tries = 0;
    for (int attempt = 0; Clock::now() < end; ++attempt) {
        request.id = RandomDword();
        if (authenticated) request.counter = NextCounter();
        std::vector<uint8_t> data = EncodeRequest(request);
        Mac mac{};
        if (authenticated) std::copy(data.end() - kMacSize, data.end(), mac.begin());
        sent.push_back({request.id, mac});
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
            if (!decoded || decoded->function != request.function) continue;
            auto asked = std::find_if(sent.begin(), sent.end(), [&](const Sent& one) { return one.id == decoded->id; });
            if (asked == sent.end()) continue;
            // Only the server, which holds the session key, can answer a connection's question,
            // and its answer names the connection asked about.
            if (authenticated && !ReplyAuthentic(packet->data, request.key, asked->mac)) continue;
            if ((request.function == Function::ConnectionInfo || request.function == Function::ConnectionAddress) &&
                decoded->target != request.target) {
                continue;
            }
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
    Reply reply;
    auto any = [](const ipx::IpxPacket&, const Reply&) { return true; };
    if (!exchange(std::move(request), server, false, any, &reply)) return std::nullopt;
    return reply;
}

std::optional<FoundServer> FileServerClient::find(const std::string& name, std::optional<ipx::Ipv4> address) {
    Request request;
    request.function = Function::FindServer;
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
