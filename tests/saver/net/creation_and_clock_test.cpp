// Creating the saver window with the network side, and the scene clock on the test clock:
// the refusal without a login, the own label and what this desktop answers, the first frames,
// and the spacing of the network-check and send clocks (across the wrap of the tick count).
#include "saver_net_fixture.h"

namespace savernet {
namespace {

class SaverNetCreation : public SaverNetTest {};

TEST_F(SaverNetCreation, WithoutALoginTheBoxShowsOnceAndNoSceneOpens) {
    // Not logged in at all, and logged in once but the server has since cleared the connection
    // (its account was removed) and says so.
    auto ended = LogIn(kSaverHost, "guest", saverDir_);
    nwtest::WriteAccounts(accounts_, {{"JSMITH", password_}});
    ASSERT_TRUE(testsupport::WaitFor([] { return IsWorkstationLoggedIn() == 0; }, 20000));
    for (bool withEndedState : {false, true}) {
        SCOPED_TRACE(withEndedState ? "cleared connection" : "no login state");
        RestartPlatform();
        std::filesystem::remove(saverDir_ + "/NWSHELL.DAT");
        if (withEndedState) {
            std::string problem;
            ASSERT_TRUE(dw::netware::WriteLoginState(saverDir_ + "/NWSHELL.DAT", ended, &problem)) << problem;
        }
        const size_t blocks = dwtest::LiveGlobalBlocks();
        const int windows = LiveWindows();

        EXPECT_FALSE(CreateSaver());
        auto boxes = dwtest::MessageBoxCalls();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, kNotLoggedInText);
        EXPECT_EQ(boxes[0].caption, "Driftwhorl");
        EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_NE(boxes[0].owner, 0) << "owned by the saver window being created";

        EXPECT_EQ(saverWindow, 0);
        EXPECT_EQ(activeSaverWindow, 0);
        EXPECT_EQ(sceneResources.sceneTimer, 0) << "no scene timer";
        EXPECT_EQ(dwtest::LiveGlobalBlocks(), blocks) << "every block of the endpoint released";
        EXPECT_EQ(LiveWindows(), windows) << "the notification windows and the saver window are gone";
        ExpectIpxReleased();
    }
}

// A start while the server does not answer is no verdict: the saver starts on its login state,
// under its own label, and asks the server later. When the server then answers that the
// connection is gone, the box shows (the saver goes on: only the password ends it).
TEST_F(SaverNetCreation, AStartWhileTheServerIsSilentTrustsTheLoginUntilTheServerAnswers) {
    auto jsmith = LogInSaver();
    server_->stop();
    {
        nwtest::PlainSocket silentServer({nwtest::Loopback(kServerHost), port_});
        ASSERT_TRUE(silentServer.valid());
        ASSERT_TRUE(CreateSaver());
        EXPECT_TRUE(dwtest::MessageBoxCalls().empty());
        EXPECT_STREQ(desktopTable.ownLabel, ("jsmith (" + std::to_string(jsmith.connection) + ")").c_str());
        EXPECT_STREQ(netIdentity.loginName, jsmith.loginName.c_str());
    }
    // The server comes back without the account: the connection is cleared, and says so.
    nwtest::WriteAccounts(accounts_, {{"GUEST", password_}});
    StartServer();
    ASSERT_TRUE(testsupport::WaitFor([] { return IsWorkstationLoggedIn() == 0; }, 20000));
    // The question is asked again at a network check while none is out.
    bool shown = false;
    for (DWORD check = kStart + SCENE_TIMER_PERIOD; !shown && check < kStart + 6 * 60001; check += 60001) {
        Frame(check);
        shown = Pump([] { return !dwtest::MessageBoxCalls().empty(); }, 5000);
    }
    ASSERT_TRUE(shown);
    auto boxes = dwtest::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kNotLoggedInText);
    EXPECT_EQ(boxes[0].owner, saverWindow);
    EXPECT_TRUE(IsWindow(saverWindow));
}

TEST_F(SaverNetCreation, OwnLabelIsLowerCaseWhileRepliesCarryTheNameAsTheServerGivesIt) {
    auto guest = LogIn(9, "guest");
    auto jsmith = LogInSaver();
    ASSERT_NE(jsmith.connection, guest.connection);
    ASSERT_TRUE(CreateSaver());
    EXPECT_TRUE(dwtest::MessageBoxCalls().empty());
    EXPECT_STREQ(desktopTable.ownLabel, ("jsmith (" + std::to_string(jsmith.connection) + ")").c_str());

    // A query naming the file server in other letter case, from a socket other than the
    // saver's, is answered to the asker's node at the saver socket.
    TestNode asker(9, port_);
    ASSERT_TRUE(asker.valid());
    asker.sendToSaver(PeerPacket(PACKET_QUERY, 0, "fs1"), 0x4123);
    std::optional<ReceivedPacket> reply;
    ASSERT_TRUE(Pump([&] { return reply || (reply = asker.take()); }));
    EXPECT_EQ(reply->type, PACKET_REPLY);
    EXPECT_EQ(reply->name, "JSMITH");
    EXPECT_EQ(reply->number, jsmith.connection);
    EXPECT_EQ(reply->message, "");
    EXPECT_EQ(reply->ipx.sourceNode(), Node(kSaverHost));
    const auto* socketBytes = reinterpret_cast<const uint8_t*>(&reply->ipx.header.destSocket);
    EXPECT_EQ(socketBytes[0], 0x2D);
    EXPECT_EQ(socketBytes[1], 0x19);
    EXPECT_EQ(reply->ipx.header.packetType, 4);
    EXPECT_EQ(std::vector<uint8_t>(reply->ipx.data.begin(), reply->ipx.data.begin() + 4),
              (std::vector<uint8_t>{'D', 'W', 0, 0}));
}

// The screen as presented, after the message loop has had a chance to present it.
dwtest::ScreenImage PresentedScreen() {
    MSG msg;
    PeekMessage(&msg, 0, WM_USER + 0x3F00, WM_USER + 0x3F00, PM_NOREMOVE);  // a range nothing uses
    return dwtest::CaptureScreen();
}

// The "Advertise" picture, pixel by pixel as 0x00RRGGBB.
std::vector<uint32_t> BannerPixels(int* width, int* height) {
    HBITMAP banner = LoadBitmap(hMainInstance, "Advertise");
    BITMAP bm{};
    GetObject(banner, sizeof bm, &bm);
    *width = bm.bmWidth;
    *height = bm.bmHeight;
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ former = SelectObject(dc, banner);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < bm.bmHeight; ++y) {
        for (int x = 0; x < bm.bmWidth; ++x) {
            COLORREF c = GetPixel(dc, x, y);
            pixels.push_back((static_cast<uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c));
        }
    }
    SelectObject(dc, former);
    DeleteDC(dc);
    DeleteObject(banner);
    return pixels;
}

struct Rect {
    int left, top, right, bottom;
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Compares the screen with black plus, where `bannerShown`, the banner at (230, 215); pixels
// inside `skip` (an icon) are not compared. Returns the number of pixels that differ.
int DifferencesFromBannerScene(const dwtest::ScreenImage& screen, bool bannerShown, Rect skip = {0, 0, 0, 0}) {
    int width = 0, height = 0;
    const std::vector<uint32_t> banner = BannerPixels(&width, &height);
    const Rect bannerRect{230, 215, 230 + width, 215 + height};
    int differences = 0;
    for (int y = 0; y < screen.height; ++y) {
        for (int x = 0; x < screen.width; ++x) {
            if (skip.contains(x, y)) continue;
            uint32_t expected = 0;
            if (bannerShown && bannerRect.contains(x, y)) expected = banner[(y - 215) * width + (x - 230)];
            if ((screen.pixels[static_cast<size_t>(y) * screen.width + x] & 0xFFFFFF) != expected) ++differences;
        }
    }
    return differences;
}

// On the real timer, starting shortly before the wrap of the tick count.
TEST_F(SaverNetCreation, FirstFramesShowTheBannerUntilTheRebuildAfterTheSecondCheck) {
    auto jsmith = LogInSaver();
    BroadcastListener listener(port_);
    ASSERT_TRUE(listener.valid());
    const DWORD t0 = 0xFFFFFFFFu - 100;
    dwtest::SetTickCount(t0);
    ASSERT_TRUE(CreateSaver());

    // The creation: one network check, nothing armed, and one frame: black with the banner.
    EXPECT_EQ(Transfers(), 1u);
    EXPECT_EQ(listener.takeQueriesFrom(kSaverHost, 1), 1);
    EXPECT_EQ(listener.queries().back().name, kServerName);
    EXPECT_EQ(sceneClock.checkInterval, 0u);
    EXPECT_EQ(sceneClock.lastCheckTime, t0);
    EXPECT_EQ(sceneClock.lastSendTime, t0);
    EXPECT_EQ(sceneClock.sendInterval, 15000u);
    EXPECT_FALSE(sceneClock.rebuildPending);
    EXPECT_TRUE(sceneClock.bannerShown);
    EXPECT_EQ(desktopTable.count, 0);
    EXPECT_EQ(activeSaverWindow, saverWindow);
    dwtest::ScreenImage screen = PresentedScreen();
    ASSERT_EQ(screen.width, 640);
    ASSERT_EQ(screen.height, 480);
    EXPECT_EQ(DifferencesFromBannerScene(screen, true), 0) << "the creation frame";

    // The first frame later than the creation: the second check, which arms the rebuild.
    const DWORD t1 = t0 + SCENE_TIMER_PERIOD;
    Frame(t1);
    EXPECT_EQ(listener.takeQueriesFrom(kSaverHost, 1), 1);
    EXPECT_EQ(sceneClock.checkInterval, 60000u);
    EXPECT_EQ(sceneClock.lastCheckTime, t1);
    EXPECT_EQ(sceneClock.rebuildArmTime, t1);
    EXPECT_TRUE(sceneClock.rebuildPending);
    const std::string own = "JSMITH (" + std::to_string(jsmith.connection) + ")";
    ASSERT_TRUE(PeerListBecomes({own})) << "this desktop answers its own check";

    // Exactly 3000 ms later is not yet over: still the banner, no table.
    Frame(t1 + 3000);
    EXPECT_TRUE(sceneClock.bannerShown);
    EXPECT_EQ(desktopTable.count, 0);
    EXPECT_EQ(DifferencesFromBannerScene(PresentedScreen(), true), 0);

    // One more millisecond: the rebuild, in a frame that still shows the banner beneath.
    Frame(t1 + 3001);
    EXPECT_FALSE(sceneClock.bannerShown);
    EXPECT_FALSE(sceneClock.rebuildPending);
    ASSERT_EQ(desktopTable.count, 1);
    EXPECT_EQ(desktopTable.ownIndex, 0);
    EXPECT_EQ(TableLabels(), std::vector<std::string>{Lower(own)});
    const DesktopIcon& icon = desktopTable.icons[0];
    Rect iconRect{icon.x, icon.y, icon.x + 58, icon.y + 58};
    EXPECT_EQ(DifferencesFromBannerScene(PresentedScreen(), true, iconRect), 0) << "banner beneath the icon";

    // From the next frame on the banner is gone.
    Frame(t1 + 3001 + SCENE_TIMER_PERIOD);
    iconRect = Rect{icon.x, icon.y, icon.x + 58, icon.y + 58};
    EXPECT_EQ(DifferencesFromBannerScene(PresentedScreen(), false, iconRect), 0) << "black but for the icon";
    EXPECT_EQ(listener.takeQueriesFrom(kSaverHost), 0) << "no further check";
}

TEST_F(SaverNetCreation, TimerMessagesOfAnyIdentifierComposeAFrame) {
    LogInSaver();
    ASSERT_TRUE(CreateSaver());
    DWORD now = kStart;
    for (UINT id : {0, 1, SCENE_TIMER_ID, 0xFFFF}) SentFrame(++now, static_cast<UINT>(id));
    EXPECT_EQ(sceneClock.lastCheckTime, kStart + 1) << "the first of them ran the clocks";
}

// The clocks on frames sent at chosen ticks (the message loop does not run, so the table
// stays empty and no note flies).
struct ClockCase {
    const char* name;
    DWORD start;
    const char* settings;
    DWORD checkInterval;
    DWORD sendInterval;
};

void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

class SaverNetClocks : public SaverNetTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(SaverNetClocks, FireOnlyWhenMoreThanTheirIntervalHasPassed) {
    const ClockCase& c = GetParam();
    WriteControlIni(saverDir_, c.settings);
    LogInSaver();
    BroadcastListener listener(port_);
    ASSERT_TRUE(listener.valid());
    dwtest::SetTickCount(c.start);
    ASSERT_TRUE(CreateSaver());
    EXPECT_EQ(listener.takeQueriesFrom(kSaverHost, 1), 1) << "the check of the creation";
    EXPECT_EQ(sceneClock.sendInterval, c.sendInterval);

    // Two checks at start: the creation's and the first frame later than the creation reading.
    SentFrame(c.start);
    EXPECT_EQ(listener.takeQueriesFrom(kSaverHost), 0) << "a frame at the creation's own tick";
    const DWORD t1 = c.start + 1;
    SentFrame(t1);
    EXPECT_EQ(listener.takeQueriesFrom(kSaverHost, 1), 1);
    EXPECT_EQ(sceneClock.checkInterval, c.checkInterval);
    EXPECT_EQ(sceneClock.lastCheckTime, t1);
    SentFrame(t1 + 1);
    EXPECT_EQ(listener.takeQueriesFrom(kSaverHost), 0) << "no check in every frame";
    SentFrame(t1 + REBUILD_DELAY);
    EXPECT_TRUE(sceneClock.bannerShown);
    EXPECT_TRUE(sceneClock.rebuildPending);
    SentFrame(t1 + REBUILD_DELAY + 1);
    EXPECT_FALSE(sceneClock.bannerShown);
    EXPECT_FALSE(sceneClock.rebuildPending);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const DWORD lastSend = sceneClock.lastSendTime;
        SentFrame(lastSend + c.sendInterval);
        EXPECT_EQ(sceneClock.lastSendTime, lastSend) << "equal to the send interval is not over";
        SentFrame(lastSend + c.sendInterval + 1);
        EXPECT_EQ(sceneClock.lastSendTime, lastSend + c.sendInterval + 1);
        EXPECT_EQ(sceneClock.sendInterval, c.sendInterval);

        const DWORD lastCheck = sceneClock.lastCheckTime;
        listener.takeQueriesFrom(kSaverHost);
        SentFrame(lastCheck + c.checkInterval, static_cast<UINT>(round));
        EXPECT_EQ(sceneClock.lastCheckTime, lastCheck) << "equal to the check interval is not over";
        EXPECT_EQ(listener.takeQueriesFrom(kSaverHost), 0);
        SentFrame(lastCheck + c.checkInterval + 1, static_cast<UINT>(round));
        EXPECT_EQ(sceneClock.lastCheckTime, lastCheck + c.checkInterval + 1);
        EXPECT_EQ(sceneClock.rebuildArmTime, lastCheck + c.checkInterval + 1);
        EXPECT_TRUE(sceneClock.rebuildPending);
        EXPECT_EQ(listener.takeQueriesFrom(kSaverHost, 1), 1) << "the check went out";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SaverNetClocks,
                         ::testing::Values(ClockCase{"Defaults", 1000, "", 60000, 15000},
                                           ClockCase{"DefaultsAcrossTheWrap", 0xFFFFFFFFu - 1000, "", 60000, 15000},
                                           ClockCase{"SlowestPositions", 7, "NCRSBPos=7\nMSRSBPos=7\n", 120000, 120000},
                                           ClockCase{"NegativePositionsAcrossTheWrap", 0xFFFFFFFFu - 20000,
                                                     "NCRSBPos=-1\nMSRSBPos=-6\n", 15000, 15000}),
                         [](const ::testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace savernet
