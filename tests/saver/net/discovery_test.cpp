// Discovery and notes across desktops: the in-process desktop with other desktops running as
// `driftwhorl /s` processes of their own, a file server restarted under them, and packets
// forged by a test node that the desktop must not take.
#include <set>

#include "saver_net_fixture.h"

namespace savernet {
namespace {

class SaverNetDiscovery : public SaverNetTest {
protected:
    // Waits until each peer has made its first network check, so that it answers.
    void WaitUntilUp(BroadcastListener& listener, const std::vector<PeerDesktop*>& peers) {
        std::set<int> up;
        const bool allUp = Pump(
            [&] {
                for (PeerDesktop* peer : peers) {
                    if (listener.takeQueriesFrom(peer->host) > 0) up.insert(peer->host);
                }
                return up.size() == peers.size();
            },
            30000);
        for (PeerDesktop* peer : peers) {
            EXPECT_TRUE(up.count(peer->host)) << peer->user << " did not start:\n" << peer->process->log();
        }
        ASSERT_TRUE(allUp);
    }
    // The first frame after the creation checks the network; 3001 ms later the table is
    // rebuilt from the answers. Returns the tick of the check.
    DWORD CheckAndRebuild(DWORD at, const std::vector<std::string>& expected) {
        Frame(at);
        EXPECT_TRUE(PeerListBecomes(expected)) << "PeerList: " << ::testing::PrintToString(PeerLabels());
        Frame(at + REBUILD_DELAY + 1);
        return at;
    }
    std::vector<std::string> SortedLower(std::vector<std::string> labels) {
        for (auto& label : labels) label = Lower(label);
        std::sort(labels.begin(), labels.end());
        return labels;
    }
    std::vector<std::string> SortedTable() {
        auto labels = TableLabels();
        std::sort(labels.begin(), labels.end());
        return labels;
    }
};

TEST_F(SaverNetDiscovery, EveryDesktopIsInTheTableAndOneThatLeavesIsGoneAfterTheNextCheck) {
    auto jsmith = LogInSaver();
    BroadcastListener listener(port_);
    ASSERT_TRUE(listener.valid());
    ASSERT_TRUE(CreateSaver());
    PeerDesktop& alice = StartPeer("alice", 3, "");
    PeerDesktop& bob = StartPeer("bob", 4, "");
    PeerDesktop& carol = StartPeer("carol", 5, "");
    WaitUntilUp(listener, {&alice, &bob, &carol});

    const std::string own = Label(jsmith);
    std::vector<std::string> everyone{own, alice.label(), bob.label(), carol.label()};
    const DWORD firstCheck = CheckAndRebuild(kStart + SCENE_TIMER_PERIOD, everyone);
    EXPECT_EQ(SortedTable(), SortedLower(everyone));
    ASSERT_GE(desktopTable.ownIndex, 0);
    EXPECT_EQ(BlockText(desktopTable.icons[desktopTable.ownIndex].labelText), desktopTable.ownLabel);

    // Carol leaves: her saver ends and she logs out.
    EXPECT_EQ(carol.process->terminate(), 0) << carol.process->log();
    auto logout = nwtest::RunProgram(folder_, {nwtest::ProgramPath("nwlogout")}, {{"DW_WINDIR", carol.directory}});
    EXPECT_EQ(logout.exitCode, 0) << logout.err;

    std::vector<std::string> remaining{own, alice.label(), bob.label()};
    CheckAndRebuild(firstCheck + 60000 + 1, remaining);
    EXPECT_EQ(SortedTable(), SortedLower(remaining));
    EXPECT_TRUE(alice.process->alive());
    EXPECT_TRUE(bob.process->alive());
}

TEST_F(SaverNetDiscovery, RunningSaversOutliveARestartOfTheFileServer) {
    auto jsmith = LogInSaver();
    BroadcastListener listener(port_);
    ASSERT_TRUE(listener.valid());
    ASSERT_TRUE(CreateSaver());
    PeerDesktop& alice = StartPeer("alice", 3, "NCRSBPos=0\n", "320x240", true);
    PeerDesktop& bob = StartPeer("bob", 4, "NCRSBPos=0\n", "320x240", true);
    WaitUntilUp(listener, {&alice, &bob});
    const DWORD firstCheck = CheckAndRebuild(kStart + SCENE_TIMER_PERIOD, {Label(jsmith), alice.label(), bob.label()});
    ASSERT_EQ(desktopTable.count, 3);

    // The server goes away: a check meanwhile still finds everyone it found before, itself
    // included, and so does the first check after the server is back (it kept its connections).
    const std::vector<std::string> everyone{Label(jsmith), alice.label(), bob.label()};
    server_->stop();
    Frame(firstCheck + 60000 + 1);
    EXPECT_TRUE(PeerListBecomes(everyone)) << ::testing::PrintToString(PeerLabels());
    Frame(firstCheck + 60000 + 1 + REBUILD_DELAY + 1);
    EXPECT_EQ(SortedTable(), SortedLower(everyone)) << "the screen while the server is stopped";
    StartServer();

    // Everyone goes on: this desktop composes its frames, the others their screens.
    auto snapshotTime = [](const PeerDesktop& peer) {
        std::error_code error;
        return std::filesystem::last_write_time(peer.snapshot, error);
    };
    const auto aliceBefore = snapshotTime(alice);
    const auto bobBefore = snapshotTime(bob);
    DWORD now = firstCheck + 60000 + 1 + REBUILD_DELAY + 1;
    EXPECT_TRUE(Pump([&] { return snapshotTime(alice) != aliceBefore && snapshotTime(bob) != bobBefore; }, 30000))
        << "the other desktops stopped drawing";
    for (int i = 0; i < 5; ++i) Frame(now += SCENE_TIMER_PERIOD);
    Frame(now += 60000);
    EXPECT_TRUE(PeerListBecomes(everyone)) << ::testing::PrintToString(PeerLabels());
    Frame(now += REBUILD_DELAY + 1);
    EXPECT_EQ(SortedTable(), SortedLower(everyone)) << "the screen after the restart";
    EXPECT_TRUE(IsWindow(saverWindow));
    EXPECT_EQ(activeSaverWindow, saverWindow);
    EXPECT_TRUE(alice.process->alive()) << alice.process->log();
    EXPECT_TRUE(bob.process->alive()) << bob.process->log();
    EXPECT_EQ(alice.process->terminate(), 0) << "a clean end after all";
}

// A desktop on a screen hardly larger than an icon: every icon covers nearly all of it, so its
// first note (sent clock of 15 s) touches the other desktop's icon in the frame of its launch.
TEST_F(SaverNetDiscovery, APeersNoteShowsItsMessageInABalloonOnThePeersIcon) {
    auto jsmith = LogInSaver();
    BroadcastListener listener(port_);
    ASSERT_TRUE(listener.valid());
    ASSERT_TRUE(CreateSaver());
    RecordNotes();
    PeerDesktop& alice = StartPeer("alice", 3, "Message=Lunch at noon?\nNCRSBPos=0\nMSRSBPos=0\nSound=0\n", "64x64");
    WaitUntilUp(listener, {&alice});
    const DWORD check = CheckAndRebuild(kStart + SCENE_TIMER_PERIOD, {Label(jsmith), alice.label()});
    ASSERT_EQ(desktopTable.count, 2);

    ASSERT_TRUE(Pump([] { return !DeliveredNotes().empty(); }, 60000)) << "no note came:\n" << alice.process->log();
    ASSERT_EQ(DeliveredNotes().size(), 1u);
    EXPECT_EQ(DeliveredNotes()[0].label, alice.label());
    EXPECT_EQ(DeliveredNotes()[0].message, "Lunch at noon?");
    const int index = TableIndexOf(Lower(alice.label()));
    ASSERT_GE(index, 0);
    DesktopIcon& icon = desktopTable.icons[index];
    EXPECT_TRUE(icon.messageShown);
    EXPECT_EQ(BlockText(icon.messageText), "Lunch at noon?");
    EXPECT_EQ(icon.messageTime, check + REBUILD_DELAY + 1) << "the tick of its arrival";

    // Drawn in the next frame: Alice's icon placed at (200, 200) steps to (201, 201); the
    // balloon (200 by 20) lies from x - 71 at y + 10, with the text inside it.
    DesktopIcon& own = desktopTable.icons[1 - index];
    own.x = 450, own.y = 350;
    icon.x = 200, icon.y = 200, icon.dx = 1, icon.dy = 1;
    Frame(check + REBUILD_DELAY + 1 + SCENE_TIMER_PERIOD);
    ASSERT_EQ(icon.x, 201);
    MSG msg;
    PeekMessage(&msg, 0, WM_USER + 0x3F00, WM_USER + 0x3F00, PM_NOREMOVE);  // presents the screen
    const dwtest::ScreenImage screen = dwtest::CaptureScreen();
    HBITMAP balloon = LoadBitmap(hMainInstance, "InfoWindow");
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ former = SelectObject(dc, balloon);
    const int left = icon.x + 29 - 100, top = icon.y + 10;
    int pictureDifferences = 0, textPixels = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 200; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            const uint32_t expected = (static_cast<uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
            const uint32_t seen = screen.pixels[static_cast<size_t>(top + y) * screen.width + left + x] & 0xFFFFFF;
            const bool inText = x >= 4 && x < 195 && y >= 3 && y < 18;
            if (inText) {
                textPixels += seen != expected ? 1 : 0;
            } else {
                pictureDifferences += seen != expected ? 1 : 0;
            }
        }
    }
    SelectObject(dc, former);
    DeleteDC(dc);
    DeleteObject(balloon);
    EXPECT_EQ(pictureDifferences, 0) << "the balloon picture on Alice's icon";
    EXPECT_GT(textPixels, 20) << "the message written in it";
}

// Test nodes: GUEST on 127.0.0.9 and PEER on 127.0.0.3, both real connections of the server.
TEST_F(SaverNetDiscovery, ForgedRepliesAndNotesAreNotTaken) {
    auto guest = LogIn(9, "guest");
    auto peer = LogIn(3, "peer");
    auto jsmith = LogInSaver();
    ASSERT_TRUE(CreateSaver());
    RecordNotes();
    TestNode guestNode(9, port_);
    TestNode peerNode(3, port_);
    ASSERT_TRUE(guestNode.valid());
    ASSERT_TRUE(peerNode.valid());
    Frame(kStart + SCENE_TIMER_PERIOD);
    const std::string own = Label(jsmith);
    ASSERT_TRUE(PeerListBecomes({own}));

    // Replies: from a workstation that is not the named connection's, with another
    // workstation's node in the IPX header, naming a connection of another login name; then
    // a genuine one from the same node, which is handled after them.
    guestNode.sendToSaver(PeerPacket(PACKET_REPLY, peer.connection, "PEER"));
    guestNode.sendAs(Node(3), PeerPacket(PACKET_REPLY, peer.connection, "PEER"));
    guestNode.sendToSaver(PeerPacket(PACKET_REPLY, guest.connection, "JSMITH"));
    guestNode.sendToSaver(PeerPacket(PACKET_REPLY, guest.connection, "GUEST"));
    EXPECT_TRUE(PeerListBecomes({own, Label(guest)})) << ::testing::PrintToString(PeerLabels());
    peerNode.sendToSaver(PeerPacket(PACKET_REPLY, peer.connection, "PEER"));
    ASSERT_TRUE(PeerListBecomes({own, Label(guest), Label(peer)}));
    Frame(kStart + SCENE_TIMER_PERIOD + REBUILD_DELAY + 1);
    ASSERT_EQ(desktopTable.count, 3);

    // Notes, in the same ways; only the genuine one reaches the scene.
    const std::string peerLabel = Label(peer);
    guestNode.sendToSaver(PeerPacket(PACKET_NOTE, 0, peerLabel, "from elsewhere"));
    guestNode.sendAs(Node(3), PeerPacket(PACKET_NOTE, 0, peerLabel, "with a claimed node"));
    guestNode.sendToSaver(
        PeerPacket(PACKET_NOTE, 0, "PEER (" + std::to_string(guest.connection) + ")", "another name"));
    guestNode.sendToSaver(PeerPacket(PACKET_NOTE, 0, Label(guest), "genuine"));
    ASSERT_TRUE(Pump([] { return !DeliveredNotes().empty(); }));
    ASSERT_EQ(DeliveredNotes().size(), 1u) << DeliveredNotes()[1].label << ": " << DeliveredNotes()[1].message;
    EXPECT_EQ(DeliveredNotes()[0].label, Label(guest));
    EXPECT_EQ(DeliveredNotes()[0].message, "genuine");
    const int peerIndex = TableIndexOf(Lower(peerLabel));
    const int guestIndex = TableIndexOf(Lower(Label(guest)));
    ASSERT_GE(peerIndex, 0);
    ASSERT_GE(guestIndex, 0);
    EXPECT_FALSE(desktopTable.icons[peerIndex].messageShown);
    const DesktopIcon& guestIcon = desktopTable.icons[guestIndex];
    EXPECT_TRUE(guestIcon.messageShown);
    EXPECT_EQ(BlockText(guestIcon.messageText), "genuine");
}

}  // namespace
}  // namespace savernet
