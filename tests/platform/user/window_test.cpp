// Classes, creation and destruction, window words, text, geometry.
#include <thread>

#include "user_fixture.h"

namespace usertest {
namespace {

using WindowTest = UserTest;

// Creates real windows through the fixture's helpers or CreateWindow and compares handles,
// rectangles and the recorded messages with exact expectations. The procedure that logs messages
// can also be told to answer one, which is how creation is observed and refused. Message order is
// checked by filtering the log down to the kinds of interest, so other traffic does not matter.
// Geometry is worked out from a border of 1, a caption of 20 and a dialog frame of 4 pixels a
// side.
TEST_F(WindowTest, ClassesBelongToTheirInstance) {
    WNDCLASS info{};
    // Found although the name is in lower case: class names are compared without regard to case.
    EXPECT_TRUE(GetClassInfo(instance(), "usertestclass", &info));
    EXPECT_EQ(info.lpfnWndProc, RecordingProc);
    EXPECT_EQ(info.style, CS_DBLCLKS);
    // One past the test's own instance plays the part of another program.
    EXPECT_FALSE(GetClassInfo(instance() + 1, kClass, &info));
    EXPECT_EQ(RegisterRecordingClass(kClass, 0), 0) << "a second class of the same name";
    EXPECT_EQ(CreateWindow(kClass, "", WS_POPUP, 0, 0, 1, 1, 0, 0, instance() + 1, nullptr), 0);
    EXPECT_TRUE(GetClassInfo(instance(), "ListBox", &info)) << "system classes are everyone's";

    HWND hwnd = Popup(0, 0, 10, 10, 0);
    EXPECT_FALSE(UnregisterClass(kClass, instance())) << "a window of the class exists";
    DestroyWindow(hwnd);
    EXPECT_TRUE(UnregisterClass(kClass, instance()));
    EXPECT_FALSE(GetClassInfo(instance(), kClass, &info));
}

TEST_F(WindowTest, CreationSendsItsMessagesAndShowsAVisibleWindow) {
    // The creation parameters reach WM_CREATE through a far address.
    CREATESTRUCT created{};
    Log().answer = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        // Copied while the message is being handled, since the structure belongs to the creating
        // call. lParam holds a far address that FarPointer turns into a usable pointer.
        if (message == WM_CREATE) created = *static_cast<const CREATESTRUCT*>(FarPointer(static_cast<DWORD>(lParam)));
        return std::nullopt;
    };
    HWND hwnd = CreateWindow(kClass, "Title", WS_POPUP | WS_VISIBLE, 10, 20, 100, 50, 0, 0, instance(), nullptr);
    ASSERT_NE(hwnd, 0);
    const auto order = Messages(hwnd, {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_ACTIVATE});
    const std::vector<std::pair<HWND, UINT>> expected = {{hwnd, WM_NCCREATE},   {hwnd, WM_CREATE},
                                                         {hwnd, WM_SIZE},       {hwnd, WM_MOVE},
                                                         {hwnd, WM_SHOWWINDOW}, {hwnd, WM_ACTIVATE}};
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(GetActiveWindow(), hwnd);
    EXPECT_EQ(GetFocus(), hwnd);
    char text[16];
    EXPECT_EQ(GetWindowText(hwnd, text, sizeof(text)), 5);
    EXPECT_STREQ(text, "Title");
    EXPECT_EQ(created.cx, 100);
    EXPECT_EQ(created.y, 20);
    EXPECT_EQ(created.style, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
    EXPECT_STREQ(created.lpszName, "Title");
}

TEST_F(WindowTest, CreateRefusedByWmCreateDestroysTheWindow) {
    HWND refused = 0;
    Log().answer = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_CREATE) {
            // CreateWindow returns 0 to its caller, so the handle can only be caught here.
            refused = hwnd;
            // -1 from WM_CREATE refuses the window, which then still gets WM_DESTROY and
            // WM_NCDESTROY. A refused WM_NCCREATE is signalled by 0 instead.
            return -1;
        }
        return std::nullopt;
    };
    EXPECT_EQ(CreateWindow(kClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, 0, 0, instance(), nullptr), 0);
    ASSERT_NE(refused, 0);
    EXPECT_FALSE(IsWindow(refused));
    const std::vector<std::pair<HWND, UINT>> tail = {{refused, WM_DESTROY}, {refused, WM_NCDESTROY}};
    EXPECT_EQ(Messages(refused, {WM_DESTROY, WM_NCDESTROY}), tail);
    EXPECT_TRUE(SeenOf(WM_SHOWWINDOW).empty());

    Log().answer = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_NCCREATE) return 0;
        return std::nullopt;
    };
    EXPECT_EQ(CreateWindow(kClass, "", WS_POPUP, 0, 0, 10, 10, 0, 0, instance(), nullptr), 0);
    // The log was not cleared in between, so the one WM_CREATE is that of the first attempt.
    EXPECT_EQ(SeenOf(WM_CREATE).size(), 1u) << "a refused WM_NCCREATE gets no WM_CREATE";
}

TEST_F(WindowTest, DestroyGoesOwnedFirstThenParentDownThenChildrenUp) {
    HWND owner = Popup(0, 0, 200, 200, 0);
    HWND child = Child(owner, 1, 0, 0, 50, 50);
    HWND grandchild = Child(child, 2, 0, 0, 10, 10);
    HWND owned = Popup(10, 10, 20, 20, 0, child);  // owned by the top-level window of `child`
    EXPECT_EQ(GetParent(owned), owner);
    Log().seen.clear();
    EXPECT_TRUE(DestroyWindow(owner));
    // The owned popup is finished completely before its owner starts. Then WM_DESTROY goes from
    // parent to grandchild, and WM_NCDESTROY comes back up, so a parent outlives its children
    // until its last message.
    const std::vector<std::pair<HWND, UINT>> expected = {
        {owned, WM_DESTROY},      {owned, WM_NCDESTROY},      {owner, WM_DESTROY},   {child, WM_DESTROY},
        {grandchild, WM_DESTROY}, {grandchild, WM_NCDESTROY}, {child, WM_NCDESTROY}, {owner, WM_NCDESTROY}};
    EXPECT_EQ(Messages(0, {WM_DESTROY, WM_NCDESTROY}), expected);
    for (HWND hwnd : {owner, child, grandchild, owned}) EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(DestroyWindow(owner));
}

TEST_F(WindowTest, WindowWordsLongsAndExtraBytes) {
    // Eight extra bytes give offsets 0 to 7: the long at 4 fills the second half, and the word at
    // 0 lies in the first.
    RegisterRecordingClass("Extra", 0, 8);
    HWND popup = Popup(0, 0, 100, 100, 0);
    HWND owned = CreateWindow("Extra", "", WS_POPUP, 0, 0, 10, 10, popup, 0, instance(), nullptr);
    HWND child = Child(popup, 42, 0, 0, 10, 10);
    EXPECT_EQ(GetWindowWord(child, GWW_HWNDPARENT), popup);
    EXPECT_EQ(GetWindowWord(owned, GWW_HWNDPARENT), popup) << "the owner of a popup";
    EXPECT_EQ(GetWindowWord(popup, GWW_HWNDPARENT), 0);
    EXPECT_EQ(GetWindowWord(child, GWW_ID), 42);
    EXPECT_EQ(GetDlgCtrlID(child), 42);
    EXPECT_EQ(GetWindowWord(child, GWW_HINSTANCE), instance());
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(child, GWL_STYLE)) & WS_CHILD, static_cast<DWORD>(WS_CHILD));

    EXPECT_EQ(GetWindowLong(owned, 4), 0);
    SetWindowLong(owned, 4, 0x12345678);
    SetWindowWord(owned, 0, 0xBEEF);
    EXPECT_EQ(GetWindowLong(owned, 4), 0x12345678);
    EXPECT_EQ(GetWindowWord(owned, 0), 0xBEEF);
    // DWL_MSGRESULT is offset 0, so this reads the word just stored there.
    EXPECT_EQ(GetWindowLong(owned, DWL_MSGRESULT) & 0xFFFF, 0xBEEF);
    // A long at 6 would need bytes 6 to 9, so the read is refused as a whole, although bytes 6 and
    // 7 hold data.
    EXPECT_EQ(GetWindowLong(owned, 6), 0) << "past the extra bytes";

    // GWL_WNDPROC: procedure addresses both ways.
    const FARPROC original = static_cast<FARPROC>(GetWindowLong(child, GWL_WNDPROC));
    EXPECT_EQ(reinterpret_cast<WNDPROC>(FarProcPointer(original)), RecordingProc);
    // DefWindowProc itself becomes the procedure, bypassing RecordingProc, so the WM_USER sent
    // below leaves the log empty.
    const FARPROC replacement = MakeProcInstance(reinterpret_cast<PROC>(DefWindowProc), instance());
    EXPECT_EQ(static_cast<FARPROC>(SetWindowLong(child, GWL_WNDPROC, static_cast<LONG>(replacement))), original);
    Log().seen.clear();
    SendMessage(child, WM_USER, 0, 0);
    EXPECT_TRUE(Log().seen.empty());
    EXPECT_EQ(static_cast<FARPROC>(GetWindowLong(child, GWL_WNDPROC)), replacement);
    FreeProcInstance(replacement);
}

TEST_F(WindowTest, TextThroughSetTextAndGetText) {
    HWND hwnd = Popup(0, 0, 10, 10, 0);
    SetWindowText(hwnd, "Hello, world");
    EXPECT_EQ(GetWindowTextLength(hwnd), 12);
    char small[6];
    // Six bytes hold five characters and the terminator; the returned length leaves the terminator
    // out.
    EXPECT_EQ(GetWindowText(hwnd, small, sizeof(small)), 5);
    EXPECT_STREQ(small, "Hello");
    EXPECT_EQ(SeenOf(WM_SETTEXT).size(), 1u);
}

TEST_F(WindowTest, ClientAreaLeavesOutCaptionAndFrame) {
    struct Case {
        DWORD style;
        DWORD exStyle;
        RECT client;
    };
    // Each window is 200 by 100. A border takes 1 pixel a side, giving 198 by 98. The caption of
    // 20 shares a line with the border and so takes 19 more: 98 - 19 = 79. A dialog frame takes 4
    // a side: 200 - 8 = 192, and 100 - 8 - 19 = 73 with a caption or 92 without.
    const Case cases[] = {
        {0, 0, {0, 0, 200, 100}},
        {WS_BORDER, 0, {0, 0, 198, 98}},
        {WS_CAPTION | WS_SYSMENU, 0, {0, 0, 198, 79}},
        {WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, {0, 0, 192, 73}},
        {WS_CAPTION, WS_EX_DLGMODALFRAME, {0, 0, 192, 73}},
        {WS_DLGFRAME, 0, {0, 0, 192, 92}},
    };
    for (const Case& c : cases) {
        HWND hwnd = Popup(100, 50, 200, 100, c.style, 0, c.exStyle);
        RECT client;
        GetClientRect(hwnd, &client);
        EXPECT_TRUE(EqualRect(&client, &c.client))
            << std::hex << c.style << " gives " << client.right << "x" << client.bottom;
        // The reverse calculation: growing the client area by the same styles must give the full
        // 200 by 100 again.
        RECT adjusted = client;
        AdjustWindowRectEx(&adjusted, WS_POPUP | c.style, FALSE, c.exStyle);
        EXPECT_EQ(adjusted.right - adjusted.left, 200);
        EXPECT_EQ(adjusted.bottom - adjusted.top, 100);
        DestroyWindow(hwnd);
    }
}

TEST_F(WindowTest, CoordinatesOfChildren) {
    HWND popup = Popup(100, 50, 200, 100, WS_VISIBLE | WS_CAPTION);
    HWND child = Child(popup, 1, 10, 5, 50, 40, WS_VISIBLE | WS_BORDER);
    RECT rect;
    GetWindowRect(child, &rect);
    // Popup client origin: (101, 70); child at (10, 5) in it.
    EXPECT_EQ(rect.left, 111);
    EXPECT_EQ(rect.top, 75);
    POINT p{0, 0};
    ClientToScreen(child, &p);
    // The child's client area starts inside its 1 pixel border: 111 + 1 and 75 + 1. Seen from the
    // popup's client origin (101, 70), that is (11, 6).
    EXPECT_EQ(p.x, 112);
    EXPECT_EQ(p.y, 76);
    ScreenToClient(popup, &p);
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 6);
    // The child covers x 111 to 160 and y 75 to 114, so (120, 80) hits it, while (250, 120) hits
    // only the popup around it.
    EXPECT_EQ(WindowFromPoint(POINT{120, 80}), child);
    EXPECT_EQ(WindowFromPoint(POINT{250, 120}), popup);
    EXPECT_EQ(WindowFromPoint(POINT{5, 5}), 0);
    EnableWindow(child, FALSE);
    EXPECT_EQ(WindowFromPoint(POINT{120, 80}), popup) << "a disabled child lets the point through";

    MoveWindow(child, 0, 0, 20, 20, TRUE);
    GetClientRect(child, &rect);
    EXPECT_EQ(rect.right, 18);
    // WM_SIZE carries the client size, width in the low word and height in the high word: 20 less
    // two borders is 18.
    EXPECT_EQ(SeenOf(WM_SIZE).back().lParam, MAKELONG(18, 18));
}

TEST_F(WindowTest, TopmostWindowsStayAbove) {
    HWND topmost = Popup(0, 0, 100, 100, WS_VISIBLE, 0, WS_EX_TOPMOST);
    HWND plain = Popup(0, 0, 100, 100, WS_VISIBLE);
    EXPECT_EQ(WindowFromPoint(POINT{50, 50}), topmost) << "the newer plain window stays below";
    HWND ownedByTopmost = Popup(0, 0, 50, 50, WS_VISIBLE, topmost);
    EXPECT_EQ(WindowFromPoint(POINT{10, 10}), ownedByTopmost);
    // Activating a plain window raises it only among the plain ones, so the topmost pair stays in
    // front.
    SetActiveWindow(plain);
    EXPECT_EQ(WindowFromPoint(POINT{10, 10}), ownedByTopmost);
    SetActiveWindow(topmost);
    EXPECT_EQ(WindowFromPoint(POINT{10, 10}), ownedByTopmost) << "owned windows stay above their owner";
    EXPECT_EQ(GetWindow(topmost, GW_HWNDFIRST), ownedByTopmost);
}

TEST_F(WindowTest, IsWindowAnswersOnOtherThreads) {
    HWND hwnd = Popup(0, 0, 10, 10, 0);
    bool alive = false;
    // Joined at once, so the plain bool is never used by two threads at the same time.
    std::thread([&] { alive = IsWindow(hwnd); }).join();
    EXPECT_TRUE(alive);
    DestroyWindow(hwnd);
    std::thread([&] { alive = IsWindow(hwnd); }).join();
    EXPECT_FALSE(alive);
    EXPECT_FALSE(IsWindow(0));
}

TEST_F(WindowTest, EnableWindowSendsWmEnableAndTakesTheFocus) {
    HWND popup = Popup(0, 0, 100, 100);
    HWND child = Child(popup, 1, 0, 0, 10, 10);
    SetFocus(child);
    // EnableWindow reports whether the window was disabled before the call, so FALSE here means it
    // had been enabled.
    EXPECT_FALSE(EnableWindow(child, FALSE)) << "was enabled";
    EXPECT_FALSE(IsWindowEnabled(child));
    // Disabling the focused child leaves no window with the focus, rather than passing it to the
    // parent.
    EXPECT_EQ(GetFocus(), 0);
    EXPECT_TRUE(EnableWindow(child, TRUE)) << "was disabled";
    const std::vector<Seen> enables = SeenOf(WM_ENABLE);
    ASSERT_EQ(enables.size(), 2u);
    EXPECT_EQ(enables[0].wParam, FALSE);
    EXPECT_EQ(enables[1].wParam, TRUE);
}

}  // namespace
}  // namespace usertest
