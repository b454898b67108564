// Feeds arbitrary datagrams to the file server's request handling, and arbitrary bytes to
// every decoder of the protocol. The server has one account and one logged-in connection, so
// that the authenticated questions are reached too: the first input byte chooses whether the
// datagram is taken as it is, or as the data of a well-formed IPX header, or as the fields of a
// request of that connection, with a right MAC under its session key.
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "platform/ipx/ipx_wire.h"
#include "fileserver/server/file_server.h"
#include "platform/netware/fileserver_protocol.h"

namespace {

using namespace dw;

constexpr ipx::UdpEndpoint kWorkstation{ipx::Ipv4{0x7F000002}, 213};

ipx::IpxPacket PacketWithData(std::span<const uint8_t> data) {
    ipx::IpxPacket packet;
    packet.header.packetType = netware::kFileServerPacketType;
    ipx::NodeAddress node = ipx::NodeOf(kWorkstation.address);
    std::memcpy(packet.header.sourceNode, node.data(), 6);
    ipx::WriteHighLow(&packet.header.sourceSocket, 0x4001);
    ipx::WriteHighLow(&packet.header.destSocket, netware::kFileServerSocket);
    packet.data.assign(data.begin(), data.end());
    packet.from = kWorkstation;
    return packet;
}

struct Fixture {
    std::optional<fileserver::FileServer> server;
    netware::Grant grant;

    Fixture() {
        uint8_t counter = 0;
        auto random = [counter](std::span<uint8_t> bytes) mutable {
            for (uint8_t& byte : bytes) byte = counter++;
            return true;
        };
        server.emplace("FUZZ", std::move(*fileserver::KeyPair::Generate()), 16, random);
        fileserver::AccountFile accounts;
        accounts.add({"Guest", 0x10001, *fileserver::HashPassword("secret", "$6$", 1000)});
        server->setAccounts(std::move(accounts));

        // Log in once, as a workstation would: a challenge, then the log-in, whose answer comes
        // from the log-in thread.
        netware::Request challenge;
        challenge.function = netware::Function::LoginChallenge;
        auto given = netware::DecodeReply(server->handle(PacketWithData(netware::EncodeRequest(challenge)))->data);
        auto client = *fileserver::KeyPair::Generate();
        auto key = *client.agree(server->keys().publicKey(), false);
        netware::Request login;
        login.function = netware::Function::Login;
        login.clientKey = client.publicKey();
        login.challenge = given->challenge;
        login.sealed = fileserver::Seal(
            key, fileserver::SealDirection::ToServer,
            netware::EncodeCredentials({{}, ipx::NodeOf(kWorkstation.address), "guest", "secret"}), login.challenge);
        server->handle(PacketWithData(netware::EncodeRequest(login)));
        auto answers = server->finishLogins(10000);
        auto decoded = netware::DecodeReply(answers.at(0).data);
        auto plain = fileserver::Unseal(key, fileserver::SealDirection::ToClient, decoded->sealed);
        grant = *netware::DecodeGrant(*plain);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static Fixture fixture;
    if (size == 0) return 0;
    std::span<const uint8_t> input(bytes + 1, size - 1);

    netware::DecodeReply(input);
    netware::DecodeCredentials(input);
    netware::DecodeGrant(input);

    switch (bytes[0] % 3) {
    case 0:
        if (auto packet = ipx::DecodeDatagram(input, kWorkstation)) fixture.server->handle(*packet);
        fixture.server->finishLogins();
        break;
    case 1: fixture.server->handle(PacketWithData(input)); break;
    case 2: {
        // The connection's own request: function, counter and target from the input.
        if (input.size() < 13) break;
        netware::Request request;
        request.function = static_cast<netware::Function>(input[0] % 10 + 1);
        for (int i = 0; i < 8; ++i) request.counter = (request.counter << 8) | input[1 + i];
        for (int i = 0; i < 4; ++i) request.target = (request.target << 8) | input[9 + i];
        request.connection = fixture.grant.connection;
        request.key = fixture.grant.key;
        fixture.server->handle(PacketWithData(netware::EncodeRequest(request)));
        break;
    }
    }
    return 0;
}
