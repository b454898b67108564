// The desktop table: rebuilt from the PeerList, moved one pixel per frame, texts released.
#include "saver_fixture.h"
#include "netware/netware.h"
#include "scene/scene.h"

#include <set>
#include <string>
#include <vector>

namespace {

// Gives the table a real list box to read its peers from. desktopTable and ipxEndpoint are globals
// that outlive a test, so both ends of the fixture reset them.
class DesktopTableTest : public SaverTest {
protected:
    void SetUp() override {
        SaverTest::SetUp();
        owner = CreateWindow("ListBox", "", WS_POPUP, 0, 0, 10, 10, 0, 0, hMainInstance, nullptr);
        ipxEndpoint.PeerList = CreateWindow("ListBox", "", WS_CHILD, 0, 0, 0, 0, owner, 0, hMainInstance, nullptr);
        ASSERT_NE(ipxEndpoint.PeerList, 0);
        desktopTable.count = 0;
        SetRect(&screen, 0, 0, 640, 480);
    }

    void TearDown() override {
        // The texts are global memory blocks, so they are released while the platform is still
        // running. Destroying the owner takes the child list box with it, which is why only the
        // stale handle is cleared afterwards.
        ReleaseDesktopTexts();
        desktopTable.count = 0;
        DestroyWindow(owner);
        ipxEndpoint.PeerList = 0;
        SaverTest::TearDown();
    }

    // Replaces the whole list. The box is created without a sort style, so the order of labels is
    // the order of table indexes.
    void SetPeers(const std::vector<std::string>& labels) {
        SendMessage(ipxEndpoint.PeerList, LB_RESETCONTENT, 0, 0);
        for (const std::string& label : labels)
            SendMessage(ipxEndpoint.PeerList, LB_ADDSTRING, 0, (LPARAM)FarAddress(label.c_str()));
    }

    std::string Label(int index) {
        HGLOBAL block = desktopTable.icons[index].labelText;
        if (block == 0) return "<none>";
        // The text is copied into the string before the block is unlocked.
        std::string text = (const char*)GlobalLock(block);
        GlobalUnlock(block);
        return text;
    }

    HWND owner = 0;
    RECT screen{};
};

// Entries 0 and 2 both match the own label, and 2 is expected. The stored labels come out in lower
// case: "Ann (7)" is read back as "ann (7)".
TEST_F(DesktopTableTest, OwnLabelMatchesIgnoringCaseAndTheLastMatchWins) {
    lstrcpy(desktopTable.ownLabel, "jsmith (12)");
    SetPeers({"JSMITH (12)", "bob (3)", "jsmith (12)", "Ann (7)"});
    RebuildDesktopTable(&screen, 58, 58);
    ASSERT_EQ(desktopTable.count, 4);
    EXPECT_EQ(desktopTable.ownIndex, 2);
    EXPECT_EQ(Label(0), "jsmith (12)");
    EXPECT_EQ(Label(3), "ann (7)");
}

TEST_F(DesktopTableTest, EmptyListOrNoOwnLabelLeavesNoOwnIndex) {
    lstrcpy(desktopTable.ownLabel, "jsmith (12)");
    SetPeers({});
    RebuildDesktopTable(&screen, 58, 58);
    EXPECT_EQ(desktopTable.count, 0);
    EXPECT_EQ(desktopTable.ownIndex, -1);
    // The same name with another number is a different peer, so one desktop is listed but none is
    // the own one.
    SetPeers({"jsmith (13)"});
    RebuildDesktopTable(&screen, 58, 58);
    EXPECT_EQ(desktopTable.count, 1);
    EXPECT_EQ(desktopTable.ownIndex, -1);
}

TEST_F(DesktopTableTest, PlacesIconsInsideTheScreenWithBothEndsPossible) {
    SetPeers({"a (1)", "b (2)", "c (3)", "d (4)", "e (5)", "f (6)", "g (7)", "h (8)"});
    std::set<int> xs, ys, dxs, pictures;
    // Positions are random, so the test needs many draws: 3000 rounds of 8 icons give 24000 per
    // axis, against 583 possible x values. That makes missing either end very unlikely if the
    // draws are even.
    for (int round = 0; round < 3000; ++round) {
        RebuildDesktopTable(&screen, 58, 58);
        for (int i = 0; i < desktopTable.count; ++i) {
            const DesktopIcon& icon = desktopTable.icons[i];
            ASSERT_GE(icon.x, 0);
            // The limits are the screen less the icon: 640 - 58 = 582 and 480 - 58 = 422, both
            // allowed.
            ASSERT_LE(icon.x, 582);
            ASSERT_GE(icon.y, 0);
            ASSERT_LE(icon.y, 422);
            xs.insert(icon.x);
            ys.insert(icon.y);
            dxs.insert(icon.dx);
            dxs.insert(icon.dy);
            pictures.insert(icon.picture);
            ASSERT_FALSE(icon.hitMarked);
            ASSERT_FALSE(icon.messageShown);
        }
    }
    EXPECT_TRUE(xs.count(0) && xs.count(582));
    EXPECT_TRUE(ys.count(0) && ys.count(422));
    // Holds the steps of both axes; 0 must not occur, or an icon would stand still along one of
    // them.
    EXPECT_EQ(dxs, (std::set<int>{-1, 1}));
}

TEST_F(DesktopTableTest, NeverHoldsMoreThan250Desktops) {
    std::vector<std::string> labels;
    for (int i = 0; i < 300; ++i) labels.push_back("user" + std::to_string(i) + " (" + std::to_string(i) + ")");
    SetPeers(labels);
    RebuildDesktopTable(&screen, 58, 58);
    EXPECT_EQ(desktopTable.count, MAX_DESKTOPS);
    // The first 250 labels are kept and the remaining 50 dropped, so the last slot holds user249.
    EXPECT_EQ(Label(249), "user249 (249)");
}

TEST_F(DesktopTableTest, RebuildDropsBalloonsAndReleasesEveryText) {
    SetPeers({"a (1)", "b (2)"});
    // Counted after the list is filled, so the comparison at the end covers what the table
    // allocates and not what filling the list may have cost.
    size_t before = dwtest::LiveGlobalBlocks();
    RebuildDesktopTable(&screen, 58, 58);
    desktopTable.icons[1].messageText = AllocTextBlock("hello");
    desktopTable.icons[1].messageShown = TRUE;
    // The second rebuild has to free the balloon text as well as the old labels; a block forgotten
    // here would show up in the final count.
    RebuildDesktopTable(&screen, 58, 58);
    EXPECT_FALSE(desktopTable.icons[1].messageShown);
    EXPECT_EQ(desktopTable.icons[1].messageText, 0);
    ReleaseDesktopTexts();
    EXPECT_EQ(dwtest::LiveGlobalBlocks(), before);
}

// At x = 582 a step of 1 would give 583, past the limit, so the icon turns and is expected at 581
// in the same call. From 581 it may reach 582 and keeps its direction until the next call.
TEST(MoveDesktopIcon, BouncesOffEveryEdgeWithinTheSameFrame) {
    RECT screen;
    SetRect(&screen, 0, 0, 640, 480);
    const struct {
        int16_t x, dx, y, dy, x2, dx2, y2, dy2;
    } cases[] = {
        {100, 1, 100, -1, 101, 1, 99, -1},   // plain drift
        {582, 1, 422, 1, 581, -1, 421, -1},  // right and bottom edges
        {0, -1, 0, -1, 1, 1, 1, 1},          // left and top edges
        {581, 1, 421, 1, 582, 1, 422, 1},    // reaching the edge is allowed
    };
    for (const auto& c : cases) {
        DesktopIcon icon{};
        icon.x = c.x;
        icon.dx = c.dx;
        icon.y = c.y;
        icon.dy = c.dy;
        MoveDesktopIcon(&icon, &screen, 58, 58);
        EXPECT_EQ(icon.x, c.x2);
        EXPECT_EQ(icon.dx, c.dx2);
        EXPECT_EQ(icon.y, c.y2);
        EXPECT_EQ(icon.dy, c.dy2);
    }
}

}  // namespace
