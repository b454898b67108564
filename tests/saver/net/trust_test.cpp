// The sender check when the file server fails: it never holds up the message loop, confirmed
// desktops stay on screen and their notes still arrive, a workstation that logs in again is
// taken under its new identity, and a note never goes to a connection number's former holder.
#include "saver_net_fixture.h"

#include <algorithm>

#include "tests/support/impaired_link.h"

namespace savernet {
namespace {

class SaverNetTrust : public SaverNetTest {
protected:
    static constexpr DWORD kFirstCheck = kStart + SCENE_TIMER_PERIOD;
    static constexpr DWORD kSecondCheck = kFirstCheck + 60000 + 1;

    std::vector<std::string> SortedTable() {
        auto labels = TableLabels();
        std::sort(labels.begin(), labels.end());
        return labels;
    }
    static std::vector<std::string> SortedLower(std::vector<std::string> labels) {
        for (auto& label : labels) label = Lower(label);
        std::sort(labels.begin(), labels.end());
        return labels;
    }
    // Every datagram that has reached `socket` so far.
    static int Drain(nwtest::PlainSocket& socket) {
        int count = 0;
        while (!socket.receive(0).empty()) ++count;
        return count;
    }
    // Sends a note to the desktop of `label` as the scene does when a note touches its icon.
    static void SendNoteTo(const std::string& label, const char* message) {
        HGLOBAL block = AllocTextBlock(label.c_str());
        SendNote(block, message);
        GlobalFree(block);
    }
    // The next note that reaches `node` (a socket of the test, so the wait polls it rather than
    // the message loop), waiting with a bound.
    std::optional<ReceivedPacket> NoteAt(TestNode& node) {
        std::optional<ReceivedPacket> note;
        testsupport::WaitFor(
            [&] {
                while (auto packet = node.take()) {
                    if (packet->type == PACKET_NOTE) {
                        note = packet;
                        return true;
                    }
                }
                return false;
            },
            10000);
        return note;
    }
};

// Test nodes: GUEST on 127.0.0.9 and PEER on 127.0.0.3, real connections of the server. The
// server then stops and a silent socket takes its place, so every question goes unanswered.
TEST_F(SaverNetTrust, AStoppedServerHoldsUpNothingAndHidesNoConfirmedDesktop) {
    auto guest = LogIn(9, "guest");
    auto peer = LogIn(3, "peer");
    auto jsmith = LogInSaver();
    ASSERT_TRUE(CreateSaver());
    RecordNotes();
    TestNode guestNode(9, port_);
    TestNode peerNode(3, port_);
    ASSERT_TRUE(guestNode.valid() && peerNode.valid());
    Frame(kFirstCheck);
    guestNode.sendToSaver(PeerPacket(PACKET_REPLY, guest.connection, "GUEST"));
    peerNode.sendToSaver(PeerPacket(PACKET_REPLY, peer.connection, "PEER"));
    const std::vector<std::string> everyone{Label(jsmith), Label(guest), Label(peer)};
    ASSERT_TRUE(PeerListBecomes(everyone)) << ::testing::PrintToString(PeerLabels());
    Frame(kFirstCheck + REBUILD_DELAY + 1);
    ASSERT_EQ(SortedTable(), SortedLower(everyone));

    server_->stop();
    nwtest::PlainSocket silentServer({nwtest::Loopback(kServerHost), port_});
    ASSERT_TRUE(silentServer.valid());

    // Ten replies naming connections nobody has confirmed come first; the confirmed desktops'
    // replies behind them are taken while the questions about the ten are still out (each
    // waits seconds for an answer that does not come).
    Frame(kSecondCheck);
    for (uint32_t i = 0; i < 10; ++i) guestNode.sendToSaver(PeerPacket(PACKET_REPLY, 600 + i, "GHOST"));
    guestNode.sendToSaver(PeerPacket(PACKET_REPLY, guest.connection, "GUEST"));
    peerNode.sendToSaver(PeerPacket(PACKET_REPLY, peer.connection, "PEER"));
    ASSERT_TRUE(PeerListBecomes(everyone)) << ::testing::PrintToString(PeerLabels());

    // A confirmed desktop's note arrives; the table after the rebuild still shows everyone,
    // this desktop included.
    guestNode.sendToSaver(PeerPacket(PACKET_NOTE, 0, Label(guest), "still here"));
    ASSERT_TRUE(Pump([] { return !DeliveredNotes().empty(); }));
    EXPECT_EQ(DeliveredNotes()[0].message, "still here");
    Frame(kSecondCheck + REBUILD_DELAY + 1);
    const auto table = SortedTable();
    for (const auto& label : SortedLower(everyone))
        EXPECT_TRUE(std::binary_search(table.begin(), table.end(), label)) << label;
    ASSERT_GE(desktopTable.ownIndex, 0);

    // The questions are asked side by side, not one after another.
    int asked = 0;
    EXPECT_TRUE(Pump([&] { return (asked += Drain(silentServer)) >= 10; })) << asked;
    // The ghosts' questions go unanswered: no verdict. They are shown as a saver without the
    // check shows every reply, while a note from one waits for a confirmation that never comes
    // (the note sent after it, from the same node, arrives alone).
    ASSERT_TRUE(Pump([&] { return PeerListHas("GHOST (600)") && PeerListHas("GHOST (609)"); }));
    guestNode.sendToSaver(PeerPacket(PACKET_NOTE, 0, "GHOST (600)", "boo"));
    guestNode.sendToSaver(PeerPacket(PACKET_NOTE, 0, Label(guest), "after the ghost"));
    ASSERT_TRUE(Pump([] { return DeliveredNotes().size() >= 2; }));
    EXPECT_EQ(DeliveredNotes()[1].message, "after the ghost");
}

// A question the server leaves unanswered is no verdict: the desktop is shown meanwhile and its
// note waits. Once the server is back, its next reply is asked about again: a genuine desktop's
// note arrives then, a forged one is taken off the list.
TEST_F(SaverNetTrust, AnUnansweredQuestionShowsTheDesktopAndOnlyARealAnswerDecides) {
    auto guest = LogIn(9, "guest");
    auto jsmith = LogInSaver();
    ASSERT_TRUE(CreateSaver());
    RecordNotes();
    TestNode guestNode(9, port_);
    TestNode ghostNode(5, port_);
    ASSERT_TRUE(guestNode.valid() && ghostNode.valid());
    Frame(kFirstCheck);
    ASSERT_TRUE(PeerListBecomes({Label(jsmith)}));
    const std::string ghost = "GHOST (" + std::to_string(guest.connection + 40) + ")";

    server_->stop();
    {
        nwtest::PlainSocket silentServer({nwtest::Loopback(kServerHost), port_});
        ASSERT_TRUE(silentServer.valid());
        guestNode.sendToSaver(PeerPacket(PACKET_REPLY, guest.connection, "GUEST"));
        ghostNode.sendToSaver(PeerPacket(PACKET_REPLY, guest.connection + 40, "GHOST"));
        int asked = 0;
        ASSERT_TRUE(Pump([&] { return (asked += Drain(silentServer)) >= 4; })) << "every try of both questions";
        ASSERT_TRUE(Pump([&] { return PeerListHas(Label(guest)) && PeerListHas(ghost); }))
            << ::testing::PrintToString(PeerLabels());
        guestNode.sendToSaver(PeerPacket(PACKET_NOTE, 0, Label(guest), "held"));
        ghostNode.sendToSaver(PeerPacket(PACKET_NOTE, 0, ghost, "forged"));
    }
    StartServer();
    // Asked again when they next send, 10 s on.
    Frame(kFirstCheck + 10001);
    guestNode.sendToSaver(PeerPacket(PACKET_REPLY, guest.connection, "GUEST"));
    ghostNode.sendToSaver(PeerPacket(PACKET_REPLY, guest.connection + 40, "GHOST"));
    ASSERT_TRUE(Pump([&] { return !DeliveredNotes().empty() && !PeerListHas(ghost); }))
        << ::testing::PrintToString(PeerLabels());
    ASSERT_EQ(DeliveredNotes().size(), 1u);
    EXPECT_EQ(DeliveredNotes()[0].message, "held");
    EXPECT_TRUE(PeerListHas(Label(guest)));

    // A forger refused for the confirmed desktop's label does not take it off the list (the
    // refusal shows only as time passes: the loop runs a while).
    ghostNode.sendToSaver(PeerPacket(PACKET_REPLY, guest.connection, "GUEST"));
    Pump([] { return false; }, 1500);
    EXPECT_TRUE(PeerListHas(Label(guest)));
}

// However many unknown senders arrive, the server is asked about a full segment's worth (256)
// at once and then about four a second (the questions counted where they reach the server).
TEST_F(SaverNetTrust, UnknownSendersCostTheServerABoundedNumberOfQuestions) {
    auto jsmith = LogInSaver();
    const uint16_t linkPort = nwtest::TestPort(7);
    const std::string host = dw::ipx::FormatIpv4(nwtest::Loopback(kServerHost));
    testsupport::ImpairedLink link(host + ":" + std::to_string(linkPort), host + ":" + std::to_string(port_), {},
                                   folder_.file("impairer.out"));
    ASSERT_TRUE(link.ready()) << link.output();
    jsmith.server.port = linkPort;
    std::string problem;
    ASSERT_TRUE(dw::netware::WriteLoginState(saverDir_ + "/" + dw::netware::kLoginStateFile, jsmith, &problem))
        << problem;
    ASSERT_TRUE(CreateSaver());
    TestNode forger(5, port_);
    ASSERT_TRUE(forger.valid());
    Frame(kFirstCheck);
    const int atStart = link.sentUp();

    // 300 forged replies, in rounds the receives keep up with; what is not asked shows only as
    // time passes without it, so each round runs the loop a while.
    auto flood = [&](uint32_t first) {
        for (uint32_t round = 0; round < 10; ++round) {
            for (uint32_t i = 0; i < 30; ++i)
                forger.sendToSaver(PeerPacket(PACKET_REPLY, first + round * 30 + i, "FORGED"));
            Pump([] { return false; }, 150);
        }
        Pump([] { return false; }, 1000);
    };
    flood(1000);
    const int burst = link.sentUp() - atStart;
    EXPECT_GE(burst, 200);
    EXPECT_LE(burst, 256);
    Frame(kFirstCheck + 1000);
    flood(2000);
    EXPECT_LE(link.sentUp() - atStart - burst, 4);
    EXPECT_FALSE(PeerListHas("FORGED (1000)")) << "refused by the server";
}

TEST_F(SaverNetTrust, AWorkstationLoggedInAgainGoesOnUnderItsNewIdentityAtTheNextCheck) {
    auto jsmith = LogInSaver();
    ASSERT_TRUE(CreateSaver());
    TestNode guestNode(9, port_);
    ASSERT_TRUE(guestNode.valid());
    Frame(kFirstCheck);
    ASSERT_TRUE(PeerListBecomes({Label(jsmith)}));
    Frame(kFirstCheck + REBUILD_DELAY + 1);

    auto bob = LogIn(kSaverHost, "Bob", saverDir_);
    ASSERT_NE(Label(bob), Label(jsmith));
    Frame(kSecondCheck);
    ASSERT_TRUE(PeerListBecomes({Label(bob)})) << ::testing::PrintToString(PeerLabels());
    Frame(kSecondCheck + REBUILD_DELAY + 1);
    EXPECT_EQ(TableLabels(), std::vector<std::string>{Lower(Label(bob))});
    EXPECT_EQ(desktopTable.ownIndex, 0);

    // Other desktops hear the new identity in its replies.
    guestNode.sendToSaver(PeerPacket(PACKET_QUERY, 0, kServerName));
    std::optional<ReceivedPacket> reply;
    ASSERT_TRUE(Pump([&] {
        while (auto packet = guestNode.take()) {
            if (packet->type == PACKET_REPLY) reply = packet;
        }
        return reply.has_value();
    }));
    EXPECT_EQ(reply->name, "Bob");
    EXPECT_EQ(reply->number, bob.connection);
}

TEST_F(SaverNetTrust, ANoteNeverGoesToTheFormerHolderOfAConnectionNumber) {
    auto guest = LogIn(9, "guest");
    auto jsmith = LogInSaver();
    ASSERT_TRUE(CreateSaver());
    TestNode guestNode(9, port_);
    TestNode peerNode(3, port_);
    ASSERT_TRUE(guestNode.valid() && peerNode.valid());
    Frame(kFirstCheck);
    guestNode.sendToSaver(PeerPacket(PACKET_REPLY, guest.connection, "GUEST"));
    ASSERT_TRUE(PeerListBecomes({Label(jsmith), Label(guest)}));

    // Guest logs out; Peer logs in on another workstation and gets the same number.
    ASSERT_TRUE(dw::fileserver::LogOut(nwtest::WorkstationConfig(9, port_), guest));
    auto peer = LogIn(3, "peer");
    ASSERT_EQ(peer.connection, guest.connection);
    peerNode.sendToSaver(PeerPacket(PACKET_REPLY, peer.connection, "PEER"));
    ASSERT_TRUE(Pump([&] { return PeerListHas(Label(peer)); }));

    SendNoteTo(Lower(Label(guest)), "for guest");
    SendNoteTo(Lower(Label(peer)), "for peer");
    auto note = NoteAt(peerNode);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->message, "for peer");
    EXPECT_EQ(note->name, Label(jsmith));
    // Sent first, it would be there by now.
    while (auto packet = guestNode.take()) EXPECT_NE(packet->type, PACKET_NOTE) << "a note went to the former holder";
}

}  // namespace
}  // namespace savernet
