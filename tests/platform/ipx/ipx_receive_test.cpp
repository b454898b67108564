// Receiving: posted listens complete in order on the receiving thread, with overflow,
// cancellation and the datagrams that are dropped.
#include "ipx_fixture.h"

namespace ipxtest {
namespace {

class IpxReceive : public IpxFixture {
protected:
    void SetUp() override {
        IpxFixture::SetUp();
        peer_ = std::make_unique<nwtest::PlainSocket>(wellKnown(5));
        ASSERT_TRUE(peer_->valid());
    }
    // A datagram from the peer at 127.0.0.5 to this workstation's saver socket.
    void sendFromPeer(const std::vector<uint8_t>& data,
                      dw::ipx::NodeAddress source = dw::ipx::NodeOf(nwtest::Loopback(5)),
                      uint16_t destSocket = kSaverSocket) {
        peer_->send(nwtest::Datagram(source, kSaverSocket, dw::ipx::NodeOf(nwtest::Loopback(2)), destSocket, data),
                    wellKnown(kHost));
    }
    std::unique_ptr<nwtest::PlainSocket> peer_;
};

TEST_F(IpxReceive, ListensCompleteInOrderWithHeaderDataAndTheirEsr) {
    TestEcb first(esr_), second(esr_);
    ASSERT_EQ(IPXListenForPacket(task_, first.ecb()), 0);
    ASSERT_EQ(IPXListenForPacket(task_, second.ecb()), 0);
    EXPECT_FALSE(first.completed());

    sendFromPeer({'o', 'n', 'e'});
    sendFromPeer({'t', 'w', 'o'});
    ASSERT_TRUE(testsupport::WaitFor([&] { return first.completed() && second.completed() && EsrCount() == 2; }));

    EXPECT_EQ(first.ecb()->completionCode, IPX_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(first.data()), 3), "one");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(second.data()), 3), "two");
    EXPECT_EQ(first.header()->checksum, 0xFFFF);
    EXPECT_EQ(std::vector<BYTE>(first.header()->sourceNode, first.header()->sourceNode + 6),
              (std::vector<BYTE>{0, 0, 127, 0, 0, 5}));
    std::lock_guard lock(esrLog.mutex);
    EXPECT_EQ(esrLog.ecbs, (std::vector<DWORD>{first.farAddress(), second.farAddress()}));
}

TEST_F(IpxReceive, APacketLargerThanTheFragmentsOverflowsButFillsThem) {
    TestEcb small(esr_, 8);
    ASSERT_EQ(IPXListenForPacket(task_, small.ecb()), 0);
    sendFromPeer({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
    ASSERT_TRUE(testsupport::WaitFor([&] { return small.completed() && EsrCount() == 1; }));
    EXPECT_EQ(small.ecb()->completionCode, IPX_PACKET_OVERFLOW);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(small.data()), 8), "01234567");
}

TEST_F(IpxReceive, ForgedShortAndMisaddressedDatagramsAreDropped) {
    TestEcb listen(esr_);
    ASSERT_EQ(IPXListenForPacket(task_, listen.ecb()), 0);
    // A source node that is not the address the datagram came from.
    sendFromPeer({'f', 'o', 'r', 'g', 'e', 'd'}, dw::ipx::NodeOf(nwtest::Loopback(6)));
    // Another IPX socket of this node.
    sendFromPeer({'o', 't', 'h', 'e', 'r'}, dw::ipx::NodeOf(nwtest::Loopback(5)), 0x4444);
    // Shorter than an IPX header.
    peer_->send(std::vector<uint8_t>(29, 0), wellKnown(kHost));
    // A length field beyond the datagram.
    std::vector<uint8_t> lying = nwtest::Datagram(dw::ipx::NodeOf(nwtest::Loopback(5)), kSaverSocket,
                                                  dw::ipx::NodeOf(nwtest::Loopback(2)), kSaverSocket, {1, 2});
    lying[3] = 40;
    peer_->send(lying, wellKnown(kHost));
    sendFromPeer({'g', 'o', 'o', 'd'});

    ASSERT_TRUE(testsupport::WaitFor([&] { return listen.completed(); }));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(listen.data()), 4), "good");
}

TEST_F(IpxReceive, CancelCompletesTheListenBeforeReturning) {
    TestEcb listen(esr_);
    ASSERT_EQ(IPXListenForPacket(task_, listen.ecb()), 0);
    EXPECT_EQ(IPXCancelEvent(task_, listen.ecb()), 0);
    EXPECT_TRUE(listen.completed());
    EXPECT_EQ(listen.ecb()->completionCode, IPX_CANCELLED);
    ASSERT_EQ(EsrCount(), 1u);
    EXPECT_EQ(IPXCancelEvent(task_, listen.ecb()), IPX_NOT_IN_USE);

    // A cancelled ECB no longer listens: the next packet goes to the one posted after it.
    TestEcb next(esr_);
    ASSERT_EQ(IPXListenForPacket(task_, next.ecb()), 0);
    sendFromPeer({'x'});
    ASSERT_TRUE(testsupport::WaitFor([&] { return next.completed(); }));
    EXPECT_EQ(listen.ecb()->completionCode, IPX_CANCELLED);
}

TEST_F(IpxReceive, ClosingTheSocketCancelsItsListens) {
    TestEcb listen(esr_);
    ASSERT_EQ(IPXListenForPacket(task_, listen.ecb()), 0);
    WORD socket = 0;
    dw::ipx::WriteHighLow(&socket, kSaverSocket);
    IPXCloseSocket(task_, socket);
    EXPECT_TRUE(listen.completed());
    EXPECT_EQ(listen.ecb()->completionCode, IPX_CANCELLED);
    EXPECT_EQ(EsrCount(), 1u);
    // Closed, the port is free again at once.
    EXPECT_EQ(IPXOpenSocket(task_, &socket, 0xFF), 0);
    EXPECT_EQ(IPXListenForPacket(task_, listen.ecb()), 0);
    EXPECT_EQ(IPXCancelEvent(task_, listen.ecb()), 0);
}

}  // namespace
}  // namespace ipxtest
