// Feeds arbitrary datagrams to the file server's request handling, and arbitrary bytes to
// every decoder of the protocol. The server has one account and one logged-in connection, so
// that the authenticated questions are reached too: the first input byte chooses whether the
// datagram is taken as it is, or as the data of a well-formed IPX header, with or without
// that connection's number and session key put in.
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
        login.sealed = fileserver::Seal(key, fileserver::SealDirection::ToServer,
                                        netware::EncodeCredentials({"guest", "secret"}), login.challenge);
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
        std::vector<uint8_t> data(input.begin(), input.end());
        if (data.size() >= netware::kRequestHeaderSize) {
            data[0] = netware::kProtocolVersion;
            uint32_t number = fixture.grant.connection;
            for (int i = 0; i < 4; ++i) data[4 + i] = static_cast<uint8_t>(number >> (24 - 8 * i));
            std::memcpy(&data[8], fixture.grant.key.data(), fixture.grant.key.size());
        }
        fixture.server->handle(PacketWithData(data));
        break;
    }
    }
    return 0;
}
