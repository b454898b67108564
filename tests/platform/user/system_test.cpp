// System metrics, the system menu's state, and the clean end.
#include "platform/kernel/pen_windows.h"
#include "platform/user/startup.h"
#include "user_fixture.h"

namespace usertest {
namespace {

using SystemTest = UserTest;

// Compares system metrics, the system menu and the clean end with fixed expected values. The
// metrics are those of the headless 640x480 screen. The menu test changes an item and then takes
// the standard menu back. The last test asks for a clean end, runs an ordinary message loop until
// it stops, and then looks at which windows are left.
TEST_F(SystemTest, MetricsOfTheScreenAndTheLook) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 20);
    EXPECT_EQ(GetSystemMetrics(SM_CXBORDER), 1);
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_PENWINDOWS), 0);
    dwtest::SetPenWindowsPresent(true);
    // The metric is the module handle itself, not just a yes or no.
    EXPECT_EQ(GetSystemMetrics(SM_PENWINDOWS), dw::kernel::PenWindowsModule());
    EXPECT_NE(GetSystemMetrics(SM_PENWINDOWS), 0);
    dwtest::SetPenWindowsPresent(false);
    const LONG units = GetDialogBaseUnits();
    // The high word is the height of the base unit and the low word its width, accepted from 5 to
    // 11.
    EXPECT_EQ(HIWORD(units), 16);
    EXPECT_GT(LOWORD(units), 4);
    EXPECT_LT(LOWORD(units), 12);
}

TEST_F(SystemTest, SystemMenuStateAndItsRevert) {
    HWND hwnd = Popup(0, 0, 100, 100, WS_CAPTION | WS_SYSMENU);
    HMENU menu = GetSystemMenu(hwnd, FALSE);
    ASSERT_NE(menu, 0);
    EXPECT_EQ(GetSystemMenu(hwnd, FALSE), menu);
    EXPECT_EQ(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND), MF_ENABLED);
    EXPECT_EQ(GetMenuState(menu, SC_MOVE, MF_BYCOMMAND), MF_ENABLED);
    EXPECT_EQ(GetMenuState(menu, SC_TASKLIST, MF_BYCOMMAND), MF_ENABLED);
    EXPECT_EQ(GetMenuState(menu, SC_SIZE, MF_BYCOMMAND), MF_GRAYED) << "no sizing frame";
    EXPECT_EQ(GetMenuState(menu, SC_MAXIMIZE, MF_BYCOMMAND), MF_GRAYED);
    EXPECT_EQ(GetMenuState(menu, 0x1234, MF_BYCOMMAND), static_cast<UINT>(-1));
    // EnableMenuItem returns the state before the change, hence MF_ENABLED here and the new flags
    // from the query after it.
    EXPECT_EQ(EnableMenuItem(menu, SC_CLOSE, MF_GRAYED | MF_DISABLED), MF_ENABLED);
    EXPECT_EQ(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND), MF_GRAYED | MF_DISABLED);
    EXPECT_EQ(EnableMenuItem(menu, 0x1234, MF_GRAYED), -1);
    // Reverting returns 0 and no menu, so the handle has to be fetched again before it is used.
    EXPECT_EQ(GetSystemMenu(hwnd, TRUE), 0);
    menu = GetSystemMenu(hwnd, FALSE);
    EXPECT_EQ(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND), MF_ENABLED) << "the standard menu again";
}

TEST_F(SystemTest, CleanEndDestroysTheWindowsAndEndsTheLoop) {
    // A window that ends the program when it is destroyed, as the saver does.
    Log().answer = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_DESTROY) PostQuitMessage(0);
        return std::nullopt;
    };
    HWND main = Popup(0, 0, 640, 480, WS_VISIBLE, 0, WS_EX_TOPMOST);
    HWND hidden = Popup(0, 0, 0, 0, 0, main);
    HWND child = Child(main, 3, 0, 0, 10, 10);
    // Creating the visible window logged its own WM_ACTIVATE, which must not count against the
    // clean end.
    Log().seen.clear();
    dw::user::RequestCleanEnd();
    MSG msg;
    // The limit turns an endless stream of messages into a failed check instead of a hang.
    int loops = 0;
    while (GetMessage(&msg, 0, 0, 0) && ++loops < 1000) DispatchMessage(&msg);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    for (HWND hwnd : {main, hidden, child}) EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(SeenOf(WM_ACTIVATE).empty()) << "no activation traffic while ending";
    // A message box asked for afterwards does not wait for anyone.
    EXPECT_EQ(MessageBox(0, "late", "late", MB_OKCANCEL), IDCANCEL);
}

}  // namespace
}  // namespace usertest
