// Input routing: the mouse to the window under it (or the capture), keys to the focus, the
// character order, system keys, the cursor.
#include "user_fixture.h"
#include "platform/video/screen.h"

namespace usertest {
namespace {

// Places a child inside a popup for the routing tests. On the screen the popup spans 100,100 to
// 300,250 and the child 150,140 to 210,170, right and bottom edges excluded; the coordinates in
// the tests follow from these. The log is cleared last, so messages from creating the windows are
// not counted.
class InputTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        popup = Popup(100, 100, 200, 150, WS_VISIBLE);
        child = Child(popup, 7, 50, 40, 60, 30);
        Pump();
        Log().seen.clear();
    }

    HWND popup = 0;
    HWND child = 0;
};

TEST_F(InputTest, MouseMovesGoToTheWindowUnderTheCursorInClientCoordinates) {
    dwtest::MoveMouse(160, 150);
    Pump();
    std::vector<Seen> moves = SeenOf(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].hwnd, child);
    // The child's client area starts at 150,140 on the screen, so 160,150 becomes 10,10.
    EXPECT_EQ(moves[0].lParam, MAKELONG(10, 10));
    ASSERT_FALSE(SeenOf(WM_SETCURSOR).empty());
    EXPECT_EQ(SeenOf(WM_SETCURSOR).front().hwnd, child);

    // Moves in a row come as one; the same place again brings none.
    Log().seen.clear();
    // Three moves are injected before one Pump, and the single message carries the last position:
    // 120,115 less the popup's origin 100,100 gives 20,15.
    dwtest::MoveMouse(110, 110);
    dwtest::MoveMouse(120, 115);
    dwtest::MoveMouse(120, 115);
    Pump();
    moves = SeenOf(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].hwnd, popup);
    EXPECT_EQ(moves[0].lParam, MAKELONG(20, 15));
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 120);
    EXPECT_EQ(p.y, 115);

    // The capture takes the mouse wherever it is.
    SetCapture(child);
    dwtest::MoveMouse(5, 6);
    Pump();
    EXPECT_EQ(SeenOf(WM_MOUSEMOVE).back().hwnd, child);
    // The point lies left of and above the child, so both client coordinates are negative (-145
    // and -134), each packed as a 16-bit word.
    EXPECT_EQ(SeenOf(WM_MOUSEMOVE).back().lParam, MAKELONG(5 - 150, 6 - 140));
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), 0);
}

TEST_F(InputTest, ClicksActivateAndDoubleClicksNeedTheClassStyle) {
    // Takes the activation away from the popup, so that the click has something to change.
    HWND other = Popup(400, 300, 100, 100, WS_VISIBLE);
    Pump();
    ASSERT_EQ(GetActiveWindow(), other);
    Log().seen.clear();
    // Inside the popup but above the child, which starts at row 140, so the popup itself gets the
    // click.
    dwtest::MoveMouse(150, 110);
    dwtest::PressButton(0, true);
    dwtest::PressButton(0, false);
    Pump();
    EXPECT_EQ(GetActiveWindow(), popup);
    const std::vector<Seen> activations = SeenOf(WM_ACTIVATE);
    ASSERT_FALSE(activations.empty());
    EXPECT_EQ(activations.back().hwnd, popup);
    EXPECT_EQ(activations.back().wParam, WA_CLICKACTIVE);
    EXPECT_EQ(Messages(popup, {WM_LBUTTONDOWN, WM_LBUTTONUP}),
              (std::vector<std::pair<HWND, UINT>>{{popup, WM_LBUTTONDOWN}, {popup, WM_LBUTTONUP}}));
    // wParam gives the buttons held after the event: the left one on the press, none on the
    // release.
    EXPECT_EQ(SeenOf(WM_LBUTTONDOWN).front().wParam, MK_LBUTTON);
    EXPECT_EQ(SeenOf(WM_LBUTTONUP).front().wParam, 0);

    // A double click: WM_LBUTTONDBLCLK for a CS_DBLCLKS class, a second down otherwise.
    RegisterRecordingClass("NoDoubleClicks", 0);
    HWND plain = CreateWindow("NoDoubleClicks", "", WS_POPUP | WS_VISIBLE, 0, 400, 50, 50, 0, 0, instance(), nullptr);
    // The event is built by hand to set its doubleClick flag. Both clicks carry it, so only the
    // class style can make the two windows' messages differ.
    dw::video::InputEvent click;
    click.kind = dw::video::InputEvent::Kind::ButtonDown;
    click.doubleClick = true;
    click.x = 150;
    click.y = 110;
    dw::video::InjectInput(click);
    // Moves the second click to 10,410, inside the plain window at 0,400.
    click.y = 410;
    click.x = 10;
    dw::video::InjectInput(click);
    // The injected clicks wait until Pump, so clearing here drops only what creating the window
    // logged.
    Log().seen.clear();
    Pump();
    EXPECT_EQ(Messages(0, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
              (std::vector<std::pair<HWND, UINT>>{{popup, WM_LBUTTONDBLCLK}, {plain, WM_LBUTTONDOWN}}));
}

TEST_F(InputTest, KeysGoToTheFocusWithTheirCharacterBetweenDownAndUp) {
    SetFocus(child);
    Log().seen.clear();
    dwtest::TypeChar('a');
    Pump();
    EXPECT_EQ(Messages(0, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}),
              (std::vector<std::pair<HWND, UINT>>{{child, WM_KEYDOWN}, {child, WM_CHAR}, {child, WM_KEYUP}}));
    EXPECT_EQ(SeenOf(WM_KEYDOWN).front().wParam, VK_A);
    EXPECT_EQ(SeenOf(WM_CHAR).front().wParam, 'a');
    // Bit 30 says the key was down before, bit 31 that it is being released, so the two top bits
    // make 3. The cast to an unsigned type keeps the shift from copying the sign bit.
    EXPECT_EQ(static_cast<DWORD>(SeenOf(WM_KEYUP).front().lParam) >> 30, 3u) << "previous state and transition";

    // Enter also gives its character; a key without focus goes to the active window.
    SetFocus(0);
    Log().seen.clear();
    dwtest::PressKey(VK_RETURN, true);
    dwtest::PressKey(VK_RETURN, false);
    Pump();
    EXPECT_EQ(Messages(0, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}),
              (std::vector<std::pair<HWND, UINT>>{{popup, WM_KEYDOWN}, {popup, WM_CHAR}, {popup, WM_KEYUP}}));
    EXPECT_EQ(SeenOf(WM_CHAR).front().wParam, '\r');
}

TEST_F(InputTest, AltKeysAreSystemKeys) {
    SetFocus(child);
    Log().seen.clear();
    dwtest::PressKey(VK_MENU, true);
    // Letter key codes run in alphabetical order, so adding 15 to VK_A gives the P key.
    dwtest::PressKey(VK_A + ('p' - 'a'), true);
    dwtest::PressKey(VK_A + ('p' - 'a'), false);
    dwtest::PressKey(VK_MENU, false);
    Pump();
    // The ordinary key messages are in the filter to show that none arrive. The first and last
    // entries are the Alt key itself, the three between them are P.
    EXPECT_EQ(Messages(child, {WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP, WM_KEYDOWN, WM_KEYUP}),
              (std::vector<std::pair<HWND, UINT>>{{child, WM_SYSKEYDOWN},
                                                  {child, WM_SYSKEYDOWN},
                                                  {child, WM_SYSCHAR},
                                                  {child, WM_SYSKEYUP},
                                                  {child, WM_SYSKEYUP}}));
    EXPECT_EQ(SeenOf(WM_SYSCHAR).front().wParam, 'p');
    EXPECT_TRUE((static_cast<DWORD>(SeenOf(WM_SYSKEYDOWN)[1].lParam) >> 29) & 1) << "Alt in the context bit";
}

TEST_F(InputTest, AltF4ClosesAWindowThatLeavesItToTheDefault) {
    SetFocus(child);
    dwtest::PressKey(VK_MENU, true);
    dwtest::PressKey(VK_F4, true);
    dwtest::PressKey(VK_F4, false);
    dwtest::PressKey(VK_MENU, false);
    Pump();
    // The focus is on the child, yet the command must reach the popup. Default handling then leads
    // from WM_SYSCOMMAND through WM_CLOSE to WM_DESTROY.
    const std::vector<Seen> commands = SeenOf(WM_SYSCOMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].hwnd, popup) << "the top-level window gets the command";
    EXPECT_EQ(commands[0].wParam, SC_CLOSE);
    EXPECT_EQ(Messages(popup, {WM_CLOSE, WM_DESTROY}),
              (std::vector<std::pair<HWND, UINT>>{{popup, WM_CLOSE}, {popup, WM_DESTROY}}));
    EXPECT_FALSE(IsWindow(popup));
}

TEST_F(InputTest, SystemKeysBecomeCommandsAndAGreyCloseStopsAltF4) {
    struct Case {
        std::vector<int> keys;
        WPARAM command;
    };
    // Shift turns the direction of Alt+Tab round, while Alt+Esc gives the same command as plain
    // Alt+Tab.
    const Case cases[] = {
        {{VK_CONTROL, VK_ESCAPE}, SC_TASKLIST},
        {{VK_MENU, VK_TAB}, SC_NEXTWINDOW},
        {{VK_MENU, VK_SHIFT, VK_TAB}, SC_PREVWINDOW},
        {{VK_MENU, VK_ESCAPE}, SC_NEXTWINDOW},
    };
    for (const Case& c : cases) {
        Log().seen.clear();
        for (int key : c.keys) dwtest::PressKey(key, true);
        // Releasing in reverse order keeps the modifiers down until the main key is up, and leaves
        // no key held for the next case.
        for (auto it = c.keys.rbegin(); it != c.keys.rend(); ++it) dwtest::PressKey(*it, false);
        Pump();
        const std::vector<Seen> commands = SeenOf(WM_SYSCOMMAND);
        ASSERT_EQ(commands.size(), 1u) << c.command;
        EXPECT_EQ(commands[0].wParam, c.command);
    }
    EXPECT_TRUE(IsWindow(popup)) << "nothing but Close does anything";

    // FALSE asks for the window's menu to change it, where TRUE would reset it. With Close grey,
    // Alt+F4 does not even produce a WM_SYSCOMMAND.
    EnableMenuItem(GetSystemMenu(popup, FALSE), SC_CLOSE, MF_GRAYED | MF_DISABLED);
    Log().seen.clear();
    dwtest::PressKey(VK_MENU, true);
    dwtest::PressKey(VK_F4, true);
    dwtest::PressKey(VK_F4, false);
    dwtest::PressKey(VK_MENU, false);
    Pump();
    EXPECT_TRUE(SeenOf(WM_SYSCOMMAND).empty());
    EXPECT_TRUE(IsWindow(popup));
}

TEST_F(InputTest, SetCursorPosIsClippedToTheScreen) {
    struct Case {
        int x, y, wantX, wantY;
    };
    // Each axis is limited by itself to 0..639 or 0..479: 700,500 becomes 639,479, while -5,300
    // changes only in x.
    const Case cases[] = {{10, 20, 10, 20}, {700, 500, 639, 479}, {-5, 300, 0, 300}, {639, 479, 639, 479}};
    for (const Case& c : cases) {
        SetCursorPos(c.x, c.y);
        POINT p;
        GetCursorPos(&p);
        EXPECT_EQ(p.x, c.wantX);
        EXPECT_EQ(p.y, c.wantY);
    }
    // The move is seen as input.
    SetCursorPos(150, 120);
    // Clearing after SetCursorPos loses nothing, since the move is delivered by Pump. 150,120 is
    // in the popup above the child, hence 50,20.
    Log().seen.clear();
    Pump();
    ASSERT_FALSE(SeenOf(WM_MOUSEMOVE).empty());
    EXPECT_EQ(SeenOf(WM_MOUSEMOVE).back().lParam, MAKELONG(50, 20));
}

TEST_F(InputTest, TheWindowUnderThePointerSetsItsClassCursor) {
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.hInstance = instance();
    wc.hCursor = LoadCursor(0, IDC_IBEAM);
    wc.lpszClassName = "IBeamChild";
    RegisterClass(&wc);
    // Covers 100,100 to 140,140 on the screen, so the move to 110,110 lands on it.
    CreateWindow("IBeamChild", "", WS_CHILD | WS_VISIBLE, 0, 0, 40, 40, popup, 0, instance(), nullptr);
    dwtest::MoveMouse(110, 110);
    Pump();
    // SetCursor returns the cursor it replaces, which is how the test reads the current one. The
    // wait cursor left behind must then give way to the arrow once the pointer is over the popup
    // alone.
    EXPECT_EQ(SetCursor(LoadCursor(0, IDC_WAIT)), LoadCursor(0, IDC_IBEAM)) << "the child's, not its parent's";
    dwtest::MoveMouse(250, 200);
    Pump();
    EXPECT_EQ(SetCursor(0), LoadCursor(0, IDC_ARROW));
}

TEST_F(InputTest, SetCursorNullHidesThePointer) {
    dw::video::Screen* screen = dw::video::TheScreen();
    EXPECT_TRUE(screen->cursorVisible());
    EXPECT_EQ(SetCursor(0), LoadCursor(0, IDC_ARROW));
    EXPECT_FALSE(screen->cursorVisible());
    SetCursor(LoadCursor(0, IDC_ARROW));
    EXPECT_TRUE(screen->cursorVisible());
    // ShowCursor keeps a count and returns its new value: the pointer shows at 0 and is hidden at
    // -1, even with a cursor set.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_FALSE(screen->cursorVisible());
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_TRUE(screen->cursorVisible());

    // A window whose class has no cursor and that hides it on WM_SETCURSOR, as the saver does.
    WNDCLASS wc{};
    // The message still goes on to DefWindowProc, which has no class cursor to put back, because
    // hCursor stays 0.
    wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_SETCURSOR) SetCursor(0);
        return DefWindowProc(hwnd, message, wParam, lParam);
    };
    wc.hInstance = instance();
    wc.lpszClassName = "NoCursor";
    RegisterClass(&wc);
    // The window fills the 640 by 480 screen, so the pointer is over it wherever it stands. No
    // mouse move is injected: the window's appearance alone must bring WM_SETCURSOR.
    CreateWindowEx(WS_EX_TOPMOST, "NoCursor", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, 0, 0, instance(), nullptr);
    Pump();
    EXPECT_FALSE(screen->cursorVisible()) << "hidden as soon as the window is under the pointer";
}

}  // namespace
}  // namespace usertest
