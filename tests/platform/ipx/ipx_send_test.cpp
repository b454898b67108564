// What IPXSendPacket puts on the wire, read back by plain UDP sockets, and how sends complete.
#include "ipx_fixture.h"

namespace ipxtest {
namespace {

class IpxSend : public IpxFixture {};

TEST_F(IpxSend, BroadcastGoesToTheSegmentWithTheHeaderIpxDefines) {
    // Bound before the send, because UDP keeps nothing for a socket that does not exist yet.
    nwtest::PlainSocket listener(broadcast(), /*shared=*/true);
    ASSERT_TRUE(listener.valid());
    TestEcb send(esr_);
    std::vector<BYTE> payload = {'D', 'W', 0, 1, 2, 3, 4};
    send.prepareSend(task_, Network().data(), nullptr, payload);

    IPXSendPacket(task_, send.ecb());
    dw::ipx::UdpEndpoint from;
    std::vector<uint8_t> wire = listener.receive(5000, &from);

    ASSERT_EQ(wire.size(), 30 + payload.size());
    EXPECT_EQ(from, wellKnown(kHost));
    const std::vector<uint8_t> header(wire.begin(), wire.begin() + 30);
    // prepareSend zeroes the header and fills in only the packet type and destination, so
    // checksum, length and source come from the send. The length counts the header too: 30 + 7
    // payload bytes = 37.
    const std::vector<uint8_t> expected = {
        0xFF, 0xFF,                          // checksum
        0x00, 37,                            // length, high-low
        0x00, 0x04,                          // transport control, packet type
        0x00, 0x00, 0xBE, 0xEF,              // destination network
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // destination node
        0x2D, 0x19,                          // destination socket
        0x00, 0x00, 0xBE, 0xEF,              // source network
        0x00, 0x00, 127,  0,    0,    2,     // source node: 00 00 + the IPv4 address
        0x2D, 0x19,                          // source socket
    };
    EXPECT_EQ(header, expected);
    EXPECT_EQ(std::vector<uint8_t>(wire.begin() + 30, wire.end()), payload);

    // Waits for the log as well as the flag, since a completion can be visible before its routine
    // has recorded it; esrLog.ecbs[0] exists only after that.
    ASSERT_TRUE(testsupport::WaitFor([&] { return send.completed() && EsrCount() == 1; }));
    EXPECT_EQ(send.ecb()->completionCode, IPX_SUCCESS);
    std::lock_guard lock(esrLog.mutex);
    EXPECT_EQ(esrLog.ecbs[0], send.farAddress());
    EXPECT_NE(esrLog.threads[0], std::this_thread::get_id()) << "a send completes on the receiving thread";
}

TEST_F(IpxSend, DirectedSendGoesToTheNodesAddressAndPort) {
    nwtest::PlainSocket peer(wellKnown(9));
    ASSERT_TRUE(peer.valid());
    TestEcb send(esr_);
    dw::ipx::NodeAddress node = dw::ipx::NodeOf(nwtest::Loopback(9));
    send.prepareSend(task_, Network().data(), &node, {1, 2, 3});
    EXPECT_EQ(std::vector<BYTE>(send.ecb()->immediateAddress, send.ecb()->immediateAddress + 6),
              std::vector<BYTE>(node.begin(), node.end()));

    IPXSendPacket(task_, send.ecb());
    std::vector<uint8_t> wire = peer.receive();
    ASSERT_EQ(wire.size(), 33u);
    // Offset 10 follows checksum (2), length (2), control and type (2) and network (4); node and
    // socket take the next 8 bytes.
    EXPECT_EQ(std::vector<uint8_t>(wire.begin() + 10, wire.begin() + 18),
              (std::vector<uint8_t>{0, 0, 127, 0, 0, 9, 0x2D, 0x19}));
    EXPECT_EQ(wire[2], 0);
    EXPECT_EQ(wire[3], 33);
    ASSERT_TRUE(testsupport::WaitFor([&] { return send.completed(); }));
    EXPECT_EQ(send.ecb()->completionCode, IPX_SUCCESS);
    // As IPX does, the sender's header buffer holds the header as sent.
    EXPECT_EQ(send.header()->checksum, 0xFFFF);
    EXPECT_EQ(std::vector<BYTE>(send.header()->sourceNode, send.header()->sourceNode + 6),
              (std::vector<BYTE>{0, 0, 127, 0, 0, 2}));
}

// The pointer to the zero node is not null, so prepareSend takes its directed branch, not the
// broadcast one. The failure arrives as a completion code, and the ESR still runs.
TEST_F(IpxSend, SendToTheZeroNodeIsUndeliverable) {
    TestEcb send(esr_);
    dw::ipx::NodeAddress zero{};
    std::vector<BYTE> zeroNetwork(4, 0);
    send.prepareSend(task_, zeroNetwork.data(), &zero, {1});
    IPXSendPacket(task_, send.ecb());
    ASSERT_TRUE(testsupport::WaitFor([&] { return send.completed() && EsrCount() == 1; }));
    EXPECT_EQ(send.ecb()->completionCode, IPX_UNDELIVERABLE);
}

TEST_F(IpxSend, AddressesComeFromNetCfg) {
    BYTE address[12];
    // Filled with a nonzero pattern so that the zeros expected below must have been written by the
    // call.
    std::memset(address, 0xAA, sizeof address);
    IPXGetInternetworkAddress(task_, address);
    EXPECT_EQ(std::vector<BYTE>(address, address + 12),
              (std::vector<BYTE>{0x00, 0x00, 0xBE, 0xEF, 0, 0, 127, 0, 0, 2, 0, 0}));

    BYTE elsewhere[12] = {0x00, 0x00, 0x12, 0x34, 0, 0, 127, 0, 0, 9, 0, 0};
    BYTE immediate[6] = {};
    int time = 0;
    EXPECT_EQ(IPXGetLocalTarget(task_, elsewhere, immediate, &time), IPX_NO_PATH) << "no router to another network";
}

}  // namespace
}  // namespace ipxtest
