// A receive posted again as soon as its completion is known, while its event service routine
// is still running on the receiving thread (as a program that polls the in-use flag, or whose
// message loop is quicker than the routine, does): it must listen again, not be refused.
#include <chrono>
#include <thread>

#include "ipx_fixture.h"

namespace ipxtest {
namespace {

std::atomic<int> routinesEntered{0};

// Lets the program see the completion and re-post before the routine returns.
void SlowEsr(DWORD) {
    routinesEntered++;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST_F(IpxFixture, AReceiveRepostedWhileItsRoutineRunsListensAgain) {
    FARPROC slow = MakeProcInstance(reinterpret_cast<PROC>(&SlowEsr), 0);
    TestEcb receive(slow);
    nwtest::PlainSocket peer(wellKnown(5));
    ASSERT_TRUE(peer.valid());
    routinesEntered = 0;
    ASSERT_EQ(IPXListenForPacket(task_, receive.ecb()), 0);
    for (int packet = 1; packet <= 3; ++packet) {
        peer.send(nwtest::Datagram(dw::ipx::NodeOf(nwtest::Loopback(5)), kSaverSocket,
                                   dw::ipx::NodeOf(nwtest::Loopback(2)), kSaverSocket, {static_cast<uint8_t>(packet)}),
                  wellKnown(kHost));
        ASSERT_TRUE(testsupport::WaitFor([&] { return routinesEntered == packet && receive.completed(); }));
        EXPECT_EQ(IPXListenForPacket(task_, receive.ecb()), 0) << "packet " << packet;
        EXPECT_EQ(receive.ecb()->inUseFlag, 0xFE) << "packet " << packet;
    }
    IPXCancelEvent(task_, receive.ecb());
    FreeProcInstance(slow);
}

}  // namespace
}  // namespace ipxtest
