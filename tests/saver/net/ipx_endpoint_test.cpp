// The saver's IPX endpoint on the real IPX stand-in: its failure boxes and the teardown after
// each failure, the receive pool's allocation failure, and the mends of docs/decisions.md
// (receives that complete with an error stay in service with cleared buffers; no directed
// send to node 0).
#include "saver_net_fixture.h"

namespace savernet {
namespace {

class SaverNetEndpoint : public SaverNetTest {};

TEST_F(SaverNetEndpoint, IpxAlreadyInitialisedInTheProgramIsSuccess) {
    LogInSaver();
    DWORD task = 0;
    ASSERT_EQ(IPXInitialize(&task, 33, 0), 0);
    ASSERT_TRUE(CreateSaver()) << "IPXInitialize gives 0xF6 now";
    EXPECT_TRUE(dwtest::MessageBoxCalls().empty());
    EXPECT_EQ(ipxEndpoint.ipxTaskId, task);
    DestroyWindow(saverWindow);
    ExpectIpxReleased();
}

struct FailureCase {
    const char* name;
    int initializeResult;    // for FailIpxInitialize, 0: none
    int openSocketResult;    // for FailIpxOpenSocket, 0: none
    bool portHeldElsewhere;  // another program holds this workstation's address and port
    const char* text;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class SaverNetEndpointFailure : public SaverNetTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SaverNetEndpointFailure, ShowsItsCodeOnceAndLeavesNothingOpen) {
    const FailureCase& c = GetParam();
    LogInSaver();
    const size_t blocks = dwtest::LiveGlobalBlocks();
    const int windows = LiveWindows();
    std::optional<nwtest::PlainSocket> holder;
    if (c.portHeldElsewhere) {
        holder.emplace(dw::ipx::UdpEndpoint{nwtest::Loopback(kSaverHost), port_});
        ASSERT_TRUE(holder->valid());
    }
    dwtest::FailIpxInitialize(c.initializeResult);
    dwtest::FailIpxOpenSocket(c.openSocketResult);

    EXPECT_FALSE(CreateSaver());
    auto boxes = dwtest::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].caption, "Driftwhorl");
    EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(saverWindow, 0);
    EXPECT_EQ(activeSaverWindow, 0);

    dwtest::FailIpxInitialize(0);
    dwtest::FailIpxOpenSocket(0);
    holder.reset();
    EXPECT_EQ(dwtest::LiveGlobalBlocks(), blocks);
    EXPECT_EQ(LiveWindows(), windows) << "the notification windows are destroyed too";
    ExpectIpxReleased();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaverNetEndpointFailure,
    ::testing::Values(FailureCase{"InitializeNotInstalled", 0xF0, 0, false, "IPXInitialize failure: f0"},
                      FailureCase{"InitializeOtherCode", 0xABC, 0, false, "IPXInitialize failure: abc"},
                      FailureCase{"SocketTableFull", 0, 0xFE, false, "IPXOpenSocket failure: fe"},
                      FailureCase{"SocketHeldByAnotherProgram", 0, 0, true, "IPXOpenSocket failure: ff"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

LRESULT PlainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// The receive pool takes 32 x 3 blocks and opening allocates nothing else: the 61st to 63rd
// allocations are those of entry 20. Each opening runs on a freshly started platform, as the
// endpoint is opened once per run of the program.
TEST_F(SaverNetEndpoint, ReceivePoolAllocationFailureReleasesTheEntriesSoFarAndOnlyOnce) {
    HWND owner = 0;
    size_t blocks = 0;
    auto openWithAllocationsLeft = [&](int successes) {
        RestartPlatform();
        WNDCLASS wc{};
        wc.lpfnWndProc = PlainWindowProc;
        wc.hInstance = hMainInstance;
        wc.lpszClassName = "EndpointOwner";
        RegisterClass(&wc);
        owner = CreateWindow("EndpointOwner", "", WS_POPUP, 0, 0, 10, 10, 0, 0, hMainInstance, nullptr);
        blocks = dwtest::LiveGlobalBlocks();
        dwtest::FailGlobalAllocAfter(successes);
        const BOOL opened = OpenIpxEndpoint(owner);
        dwtest::FailGlobalAllocAfter(-1);
        return opened;
    };

    // The boundary: one block short fails, exactly enough opens.
    EXPECT_FALSE(openWithAllocationsLeft(95));
    CloseIpxEndpoint();
    ASSERT_TRUE(openWithAllocationsLeft(96));
    EXPECT_TRUE(dwtest::MessageBoxCalls().empty());
    CloseIpxEndpoint();
    EXPECT_EQ(dwtest::LiveGlobalBlocks(), blocks);

    for (int failing = 0; failing < 3; ++failing) {
        SCOPED_TRACE(failing == 0 ? "ECB" : failing == 1 ? "header" : "data buffer");
        EXPECT_FALSE(openWithAllocationsLeft(20 * 3 + failing));
        auto boxes = dwtest::MessageBoxCalls();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Memory allocation failure");
        EXPECT_EQ(boxes[0].caption, "Driftwhorl");
        EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_EQ(boxes[0].owner, owner);
        EXPECT_EQ(dwtest::LiveGlobalBlocks(), blocks) << "entries 0 to 20 released";

        // Blocks of the same sizes made now may take the places of the released ones; the
        // teardown must leave them alone.
        std::vector<void*> others;
        for (int i = 0; i < 21; ++i) {
            for (DWORD size : {ECB_SIZE, IPX_HEADER_SIZE, RECEIVE_BUFFER_SIZE})
                others.push_back(AllocLockedBlock(size));
        }
        CloseIpxEndpoint();
        EXPECT_EQ(dwtest::LiveGlobalBlocks(), blocks + others.size()) << "the teardown released nothing again";
        for (void* block : others) FreeLockedBlock(block);
        EXPECT_EQ(dwtest::LiveGlobalBlocks(), blocks);
        ExpectIpxReleased();
    }
}

// A saver running as JSMITH, with GUEST logged in on test node 127.0.0.9.
class SaverNetRunningEndpoint : public SaverNetTest {
protected:
    void SetUp() override {
        SaverNetTest::SetUp();
        if (HasFatalFailure()) return;
        guest_ = LogIn(9, "guest");
        LogInSaver();
        ASSERT_TRUE(CreateSaver());
        ASSERT_TRUE(node_.valid());
        // Settled: this desktop has answered its own check and every send has completed, so
        // all 32 receives are listening.
        ASSERT_TRUE(Pump([&] { return PeerLabels().size() == 1 && NoSendsInFlight(); }));
    }

    std::vector<uint8_t> GuestReply() { return PeerPacket(PACKET_REPLY, guest_.connection, "GUEST"); }

    dw::netware::LoginState guest_;
    TestNode node_{9, port_};
};

TEST_F(SaverNetRunningEndpoint, ReceivesThatCompleteWithAnErrorStayInService) {
    // 40 datagrams longer than the receive buffers: every receive of the pool completes with
    // an error at least once.
    const std::vector<uint8_t> oversized(200, 'X');
    for (int i = 0; i < 40; ++i) node_.sendToSaver(oversized);
    // A good reply is still taken (sent until it is, as the pool may be busy for a moment).
    const std::string label = Label(guest_);
    EXPECT_TRUE(testsupport::WaitFor(
        [&] {
            node_.sendToSaver(GuestReply());
            return Pump([&] { return PeerListHas(label); }, 100);
        },
        15000))
        << "the desktop went deaf";
}

TEST_F(SaverNetRunningEndpoint, AShortPacketBehindLongOnesShowsNoStaleBytes) {
    // 32 long queries fill every receive buffer to its end with X behind the server name.
    std::vector<uint8_t> longQuery(RECEIVE_BUFFER_SIZE, 'X');
    std::vector<uint8_t> query = PeerPacket(PACKET_QUERY, 0, kServerName);
    std::copy(query.begin(), query.begin() + PACKET_NAME_OFFSET + 4, longQuery.begin());  // "FS1" and its zero
    for (int i = 0; i < RECEIVE_ECB_COUNT; ++i) node_.sendToSaver(longQuery);
    int replies = 0;
    ASSERT_TRUE(Pump([&] {
        while (auto reply = node_.take()) replies += reply->type == PACKET_REPLY ? 1 : 0;
        return replies == RECEIVE_ECB_COUNT;
    })) << replies
        << " of the long queries answered";

    // A reply that ends right after the name, without its zero: whatever stands behind it in
    // the buffer becomes part of the name. Cleared buffers give GUEST.
    std::vector<uint8_t> shortReply = GuestReply();
    shortReply.resize(PACKET_NAME_OFFSET + 5);
    node_.sendToSaver(shortReply);
    EXPECT_TRUE(Pump([&] { return PeerListHas(Label(guest_)); }, 10000))
        << "PeerList: " << ::testing::PrintToString(PeerLabels());
}

TEST_F(SaverNetRunningEndpoint, DirectedSendsGoToARealNodeOnlyAndNeverToNodeZero) {
    BYTE* payload = static_cast<BYTE*>(AllocLockedBlock(PEER_PACKET_SIZE));
    ASSERT_NE(payload, nullptr);
    payload[PACKET_TYPE_OFFSET] = PACKET_REPLY;

    BYTE toGuest[10] = {0x00, 0x00, 0xBE, 0xEF, 0x00, 0x00, 127, 0, 0, 9};
    EXPECT_TRUE(SendPeerPacket(toGuest, payload, PEER_PACKET_SIZE));
    std::optional<ReceivedPacket> sent;
    ASSERT_TRUE(Pump([&] { return sent || (sent = node_.take()); }));
    EXPECT_EQ(sent->ipx.destinationNode(), Node(9));
    EXPECT_EQ(sent->ipx.sourceNode(), Node(kSaverHost));
    EXPECT_EQ(sent->ipx.destinationSocket(), kSaverSocket);
    EXPECT_EQ(sent->type, PACKET_REPLY);

    // Let the send complete and release its blocks before counting.
    ASSERT_TRUE(Pump(NoSendsInFlight));
    const size_t before = dwtest::LiveGlobalBlocks();
    BYTE toNodeZero[10] = {0x00, 0x00, 0xBE, 0xEF, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(SendPeerPacket(toNodeZero, payload, PEER_PACKET_SIZE));
    EXPECT_EQ(dwtest::LiveGlobalBlocks(), before) << "nothing set up for a send to node 0";
    FreeLockedBlock(payload);
}

}  // namespace
}  // namespace savernet
