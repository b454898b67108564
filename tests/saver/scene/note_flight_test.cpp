// The note: launch, flight with bounces, the hit rules, and arriving messages.
#include "saver_fixture.h"
#include "netware/netware.h"
#include "protocol/protocol.h"
#include "scene/scene.h"
#include "settings/settings.h"

namespace {

// Puts the note and the icons at exact places and advances one frame at a time with a chosen clock
// value, so each hit can be worked out by hand. SetUp resets the global scene state, since it
// would otherwise carry over between tests.
class NoteFlightTest : public SaverTest {
protected:
    void SetUp() override {
        SaverTest::SetUp();
        SetRect(&screen, 0, 0, 640, 480);
        HDC screenDC = GetDC(0);
        frameDC = CreateCompatibleDC(screenDC);
        pictureDC = CreateCompatibleDC(screenDC);
        frame = CreateCompatibleBitmap(screenDC, 640, 480);
        ReleaseDC(0, screenDC);
        // The former bitmap is kept because a bitmap must not be deleted while it is selected;
        // TearDown puts it back before deleting the frame.
        formerBitmap = SelectObject(frameDC, frame);
        desktopTable = DesktopTable{};
        // Index 0 is a real icon, so having no own icon is expressed as -1.
        desktopTable.ownIndex = -1;
        noteFlight = NoteFlight{};
        saverSettings = SaverSettings{};
        sceneClock = SceneClock{};
    }

    void TearDown() override {
        ReleaseDesktopTexts();
        desktopTable.count = 0;
        SelectObject(frameDC, formerBitmap);
        DeleteObject(frame);
        DeleteDC(frameDC);
        DeleteDC(pictureDC);
        SaverTest::TearDown();
    }

    // Icons get indexes in the order of the calls, from 0. The table's capacity is not checked
    // here.
    DesktopIcon& AddIcon(int16_t x, int16_t y) {
        DesktopIcon& icon = desktopTable.icons[desktopTable.count++];
        icon = DesktopIcon{};
        icon.x = x;
        icon.y = y;
        icon.dx = 1;
        icon.dy = 1;
        return icon;
    }

    // Sets the flight directly instead of calling LaunchNote, whose steps are random.
    void Fly(int16_t x, int16_t y, int16_t dx, int16_t dy, DWORD launchTime) {
        noteFlight.inFlight = TRUE;
        noteFlight.x = x;
        noteFlight.y = y;
        noteFlight.dx = dx;
        noteFlight.dy = dy;
        noteFlight.launchTime = launchTime;
    }

    void Advance(DWORD now) { AdvanceNote(frameDC, pictureDC, now, &screen, 0, noteSize, iconSize); }

    RECT screen{};
    HDC frameDC = 0;
    HDC pictureDC = 0;
    HBITMAP frame = 0;
    HGDIOBJ formerBitmap = 0;
    PictureSize noteSize{21, 27};
    PictureSize iconSize{58, 58};
};

TEST_F(NoteFlightTest, LaunchesFromTheOwnIconWithDiagonalSteps) {
    AddIcon(100, 200);
    desktopTable.ownIndex = 0;
    for (int i = 0; i < 500; ++i) {
        // LaunchNote leaves a flying note alone, so without this reset only the first round would
        // test a launch.
        noteFlight.inFlight = FALSE;
        LaunchNote(1234);
        ASSERT_TRUE(noteFlight.inFlight);
        // The note starts 18 right of and 6 below the icon's corner at (100, 200).
        EXPECT_EQ(noteFlight.x, 118);
        EXPECT_EQ(noteFlight.y, 206);
        EXPECT_EQ(noteFlight.launchTime, 1234u);
        EXPECT_GE(abs(noteFlight.dx), 5);
        EXPECT_LE(abs(noteFlight.dx), 10);
        EXPECT_GE(abs(noteFlight.dy), 5);
        EXPECT_LE(abs(noteFlight.dy), 10);
    }
}

TEST_F(NoteFlightTest, DoesNotLaunchWhileFlyingOrWithoutOwnIcon) {
    AddIcon(100, 200);
    LaunchNote(10);  // ownIndex -1
    EXPECT_FALSE(noteFlight.inFlight);
    desktopTable.ownIndex = 0;
    Fly(5, 5, 7, 7, 3);
    LaunchNote(10);
    // The old launch time of 3 shows that the second launch was refused and did not restart the
    // flight.
    EXPECT_EQ(noteFlight.launchTime, 3u);
}

TEST_F(NoteFlightTest, BounceKeepsThePositionBeyondTheEdgeForOneFrame) {
    AddIcon(600, 400);
    desktopTable.ownIndex = 0;
    // The first step gives 3 - 10 = -7, and the position stays there while dx turns to 10; the
    // next step returns to 3. Desktop icons differ: they turn before leaving the screen.
    Fly(3, 100, -10, 5, 0);
    Advance(10);
    EXPECT_EQ(noteFlight.x, -7);
    EXPECT_EQ(noteFlight.dx, 10);
    Advance(60);
    EXPECT_EQ(noteFlight.x, 3);
}

TEST_F(NoteFlightTest, EdgeContactIsNoHitAndOnePixelOfOverlapIs) {
    AddIcon(300, 300);  // own icon, far away
    desktopTable.ownIndex = 0;
    AddIcon(100, 100);                // target: x 100..158
    // The note is 21 wide, so it starts at 74 and steps to 79, where its right edge is exactly
    // 100. The next step puts that edge at 105, inside the icon.
    Fly(100 - 21 - 5, 110, 5, 0, 0);  // after the step its right edge equals 100
    Advance(10);
    EXPECT_TRUE(noteFlight.inFlight);
    Advance(20);  // one more step: 5 pixels of overlap
    EXPECT_FALSE(noteFlight.inFlight);
    EXPECT_TRUE(desktopTable.icons[1].hitMarked);
    EXPECT_EQ(desktopTable.icons[1].hitTime, 20u);
    EXPECT_EQ(sceneClock.lastSendTime, 20u);

    // Starts at 75 and steps to 80, so the right edge is 101. The mark from the first hit must be
    // cleared below, or the last check would pass without a new hit.
    Fly(100 - 21 - 4, 110, 5, 0, 0);  // right edge at 101: one pixel of overlap
    desktopTable.icons[1].hitMarked = FALSE;
    Advance(30);
    EXPECT_TRUE(desktopTable.icons[1].hitMarked);
}

TEST_F(NoteFlightTest, TheLowestIndexWinsWhenTwoIconsAreTouched) {
    AddIcon(500, 400);
    desktopTable.ownIndex = 0;
    AddIcon(100, 100);
    AddIcon(110, 110);
    // After the step the note covers x 125..146 and y 125..152, which lies within both icons, so
    // the order of the search decides.
    Fly(120, 120, 5, 5, 0);
    Advance(10);
    EXPECT_TRUE(desktopTable.icons[1].hitMarked);
    EXPECT_FALSE(desktopTable.icons[2].hitMarked);
}

TEST_F(NoteFlightTest, OwnIconCanBeHitOnlyFrom2000MsAfterLaunch) {
    AddIcon(100, 100);
    desktopTable.ownIndex = 0;
    Fly(110, 110, 5, 5, 1000);
    // The note overlaps its own icon from the start, but 2999 - 1000 = 1999 ms is one too few. At
    // 3000 the full 2000 ms have passed and the hit counts.
    Advance(2999);
    EXPECT_TRUE(noteFlight.inFlight);
    Fly(110, 110, 5, 5, 1000);
    Advance(3000);
    EXPECT_FALSE(noteFlight.inFlight);
    EXPECT_TRUE(desktopTable.icons[0].hitMarked);
}

TEST_F(NoteFlightTest, FlightEndsWhenTheOwnIconIsGone) {
    AddIcon(100, 100);
    // SetUp left ownIndex at -1, so the flight ends at the next frame although nothing is touched.
    // The send time is set as after a hit.
    Fly(300, 300, 5, 5, 0);
    Advance(777);
    EXPECT_FALSE(noteFlight.inFlight);
    EXPECT_EQ(sceneClock.lastSendTime, 777u);
}

TEST_F(NoteFlightTest, ArrivingMessageFindsTheSenderIgnoringCaseAndReplacesTheLast) {
    DesktopIcon& bob = AddIcon(10, 10);
    bob.labelText = AllocTextBlock("bob (3)");
    DesktopIcon& ann = AddIcon(50, 50);
    ann.labelText = AllocTextBlock("ann (7)");

    dwtest::SetTickCount(5000);
    lstrcpy(arrivedSenderLabel, "ANN (7)");
    lstrcpy(arrivedMessage, "first");
    EXPECT_EQ(OnNoteArrived(), 1);
    EXPECT_TRUE(ann.messageShown);
    EXPECT_EQ(ann.messageTime, 5000u);
    // Counted while the first text is held. Replacing it must leave the number unchanged, one
    // block freed for one allocated.
    size_t blocks = dwtest::LiveGlobalBlocks();

    dwtest::SetTickCount(9000);
    lstrcpy(arrivedMessage, "second");
    EXPECT_EQ(OnNoteArrived(), 1);
    EXPECT_EQ(ann.messageTime, 9000u);
    EXPECT_EQ(dwtest::LiveGlobalBlocks(), blocks);  // the first text was released
    EXPECT_STREQ((const char*)GlobalLock(ann.messageText), "second");
    GlobalUnlock(ann.messageText);
    EXPECT_FALSE(bob.messageShown);

    lstrcpy(arrivedSenderLabel, "carl (9)");
    // An unknown sender is reported as 0, against 1 for a message that found its icon.
    EXPECT_EQ(OnNoteArrived(), 0);
    EXPECT_TRUE(dwtest::Beeps().empty());  // sounds are off
}

TEST(CopyPacketText, NeverReadsPastTheFieldNorWritesPastTheBuffer) {
    BYTE field[68];
    // The field has no terminator at all, so the copy must stop by size: 67 characters and a NUL
    // in the 68-byte buffer, 47 and a NUL in the 48-byte one.
    memset(field, 'n', sizeof(field));
    char label[68];
    CopyPacketText(label, sizeof(label), field, sizeof(field));
    EXPECT_EQ(strlen(label), 67u);
    char small[48];
    CopyPacketText(small, sizeof(small), field, sizeof(field));
    EXPECT_EQ(strlen(small), 47u);
    // A NUL inside the field ends the text early, leaving the five characters before it.
    field[5] = 0;
    CopyPacketText(label, sizeof(label), field, sizeof(field));
    EXPECT_STREQ(label, "nnnnn");
}

// The one reader of "name (number)" labels, for notes that arrive and notes that go out.
TEST(ParsePeerLabel, ReadsTheNameAndA32BitNumberOrRefuses) {
    // Longer than the name buffer, so the cut leaves more letters where the number should follow.
    const std::string longName(60, 'L');
    const struct {
        std::string label;
        BOOL ok;
        const char* name;
        DWORD number;
    } cases[] = {
        {"JSMITH (7)", TRUE, "JSMITH", 7},
        {"JSMITH (4294967295)", TRUE, "JSMITH", 0xFFFFFFFFu},
        {"JSMITH (4294967296)", FALSE, "", 0},
        {longName + " (3)", FALSE, "", 0},  // the name is cut at 47 and the rest is no number
        {"JSMITH", FALSE, "", 0},
        {"JSMITH (x)", FALSE, "", 0},
        {"", FALSE, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        char name[LOGIN_NAME_SIZE] = {};
        DWORD number = 0;
        EXPECT_EQ(ParsePeerLabel(c.label.c_str(), name, &number), c.ok);
        // After a refusal the test makes no demand on name and number, so callers should not rely
        // on them. The largest accepted number is 4294967295, and one more is refused instead of
        // wrapping to 0.
        if (c.ok) {
            EXPECT_STREQ(name, c.name);
            EXPECT_EQ(number, c.number);
        }
    }
}

}  // namespace
