// Ending the platform ends everything of its session: what one session made, set or left held
// is gone when the next one starts.
#include <functional>
#include <string>
#include <vector>

#include "tests/support/nwtest.h"
#include "nwipxspx.h"
#include "platform/user/startup.h"
#include "user_fixture.h"

namespace usertest {
namespace {

// Ends and restarts the platform inside a test and checks that nothing from the old session is
// visible in the new one. Most kinds of state come from a table: each entry creates its state and
// returns a closure, which carries the handles or identifiers it needs over the restart and checks
// them there. The order is make, restart, check, restart, so no entry sees what another one left.
// The class also makes some protected fixture helpers public, because the table's lambdas are not
// members.
class Session : public UserTest {
public:
    // For the cases of the table below.
    using UserTest::instance;
    using UserTest::Popup;
    using UserTest::Pump;
    using UserTest::windowsDirectory;

protected:
    // Ends this session and starts the next on the same Windows directory, as the fixture does.
    void NextSession() {
        // The window class goes with the old session, so it has to be registered again once the
        // new one is up. The log is replaced after the restart, which also drops messages recorded
        // during the shutdown.
        StopPlatform();
        StartPlatform();
        Log() = Recorder{};
        RegisterRecordingClass(kClass, CS_DBLCLKS);
    }
};

// Alt still down when a session ends: in the next one a plain A is a plain key.
TEST_F(Session, AKeyHeldWhenASessionEndsIsUpInTheNext) {
    HWND first = Popup(10, 10, 100, 100);
    ASSERT_EQ(GetFocus(), first);
    dwtest::PressKey(VK_MENU, true);
    Pump();
    ASSERT_LT(GetKeyState(VK_MENU), 0) << "Alt is down at the end of the first session";

    NextSession();
    HWND second = Popup(10, 10, 100, 100);
    dwtest::PressKey(VK_A, true);
    dwtest::PressKey(VK_A, false);
    Pump();
    // Exactly one WM_KEYDOWN is expected. If Alt still counted as down, the A would arrive as
    // WM_SYSKEYDOWN instead.
    EXPECT_EQ(Messages(second, {WM_KEYDOWN, WM_SYSKEYDOWN, WM_CHAR, WM_SYSCHAR}),
              (std::vector<std::pair<HWND, UINT>>{{second, WM_KEYDOWN}}));
    EXPECT_GE(GetKeyState(VK_MENU), 0);
}

// Does nothing, as the hook case needs only a procedure to install.
LRESULT CALLBACK PassingHook(int code, WPARAM wParam, LPARAM lParam) {
    (void)code;
    (void)wParam;
    (void)lParam;
    return 0;
}

int timerCalls = 0;
void CALLBACK CountingTimer(HWND, UINT, UINT, DWORD) { ++timerCalls; }

// One kind of session state: `make` makes it in one session and gives back the check, run in
// the next session, that it is gone there.
struct StateCase {
    const char* kind;
    // The returned check runs after the restart, so it may hold handles by value and the fixture
    // by reference, but no locals of the maker by reference.
    std::function<std::function<void()>(Session&)> make;
};

const std::vector<StateCase>& StateCases() {
    static const std::vector<StateCase> cases{
        {"window class",
         [](Session& s) {
             WNDCLASS wc{};
             wc.lpfnWndProc = RecordingProc;
             wc.hInstance = s.instance();
             wc.lpszClassName = "SessionClass";
             EXPECT_NE(RegisterClass(&wc), 0);
             return [&s] {
                 WNDCLASS found{};
                 EXPECT_FALSE(GetClassInfo(s.instance(), "SessionClass", &found));
             };
         }},
        {"window and its focus and capture",
         [](Session& s) {
             HWND hwnd = s.Popup(0, 0, 50, 50);
             SetCapture(hwnd);
             EXPECT_EQ(GetFocus(), hwnd);
             return [hwnd] {
                 // Checked before the new session creates any window, so a handle value used again
                 // cannot confuse the result.
                 EXPECT_FALSE(IsWindow(hwnd));
                 EXPECT_EQ(GetCapture(), 0);
                 EXPECT_EQ(GetFocus(), 0);
                 EXPECT_EQ(GetActiveWindow(), 0);
             };
         }},
        {"timer",
         [](Session&) {
             const UINT id = SetTimer(0, 0, 10, CountingTimer);
             EXPECT_NE(id, 0u);
             return [id] {
                 // Calls from the first session do not count. The clock then moves 100 ms, ten
                 // times the timer's period, so a surviving timer would have come due.
                 timerCalls = 0;
                 dwtest::SetTickCount(1000);
                 dwtest::AdvanceTickCount(100);
                 MSG msg;
                 while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
                 EXPECT_EQ(timerCalls, 0);
                 EXPECT_FALSE(KillTimer(0, id));
             };
         }},
        {"hook",
         [](Session&) {
             const FARPROC hook = MakeProcInstance(reinterpret_cast<PROC>(&PassingHook), 0);
             SetWindowsHook(WH_MSGFILTER, hook);
             return [hook] {
                 EXPECT_FALSE(UnhookWindowsHook(WH_MSGFILTER, hook));
                 FreeProcInstance(hook);
             };
         }},
        {"held key",
         [](Session& s) {
             // The popup takes the focus, so the key message has a window to go to; pumping then
             // brings GetKeyState up to date.
             s.Popup(0, 0, 50, 50);
             dwtest::PressKey(VK_SHIFT, true);
             s.Pump();
             EXPECT_LT(GetKeyState(VK_SHIFT), 0);
             return [] {
                 EXPECT_GE(GetKeyState(VK_SHIFT), 0);
                 EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0);
             };
         }},
        {"registered message",
         [](Session&) {
             const UINT first = RegisterWindowMessage("SessionMessage");
             EXPECT_GE(first, 0xC000u);
             // A different name gets the same number, which is possible only if the first name was
             // forgotten; otherwise it would get another number.
             return [first] { EXPECT_EQ(RegisterWindowMessage("AnotherMessage"), first) << "numbering starts again"; };
         }},
        {"queued quit",
         [](Session&) {
             // Left unread on purpose: the quit must still be pending when the session ends.
             PostQuitMessage(3);
             return [] {
                 MSG msg;
                 EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
             };
         }},
        {"hidden cursor",
         [](Session&) {
             ShowCursor(FALSE);
             // The display count goes from 0 to -1 and then -2. A fresh count of 0 gives 1 on the
             // first show, while a kept one would give -1.
             EXPECT_EQ(ShowCursor(FALSE), -2);
             return [] { EXPECT_EQ(ShowCursor(TRUE), 1); };
         }},
        {"clean end asked for",
         [](Session& s) {
             // Not pumped here, so the request is still open when the session ends. The check
             // makes a window and pumps, which gives a leftover request its chance to destroy it.
             dw::user::RequestCleanEnd();
             return [&s] {
                 HWND hwnd = s.Popup(0, 0, 50, 50);
                 ASSERT_NE(hwnd, 0);
                 s.Pump();
                 EXPECT_TRUE(IsWindow(hwnd)) << "the request was the last session's";
             };
         }},
        {"GDI object",
         [](Session&) {
             constexpr COLORREF kColour = RGB(12, 34, 56);
             HPEN pen = CreatePen(PS_SOLID, 3, kColour);
             EXPECT_NE(pen, 0);
             return [pen] {
                 // The handle value may belong to another object by now, so success alone proves
                 // nothing; size, colour and width must all match for it to be the old pen.
                 LOGPEN seen{};
                 const bool same = GetObject(pen, sizeof seen, &seen) == static_cast<int>(sizeof seen) &&
                                   seen.lopnColor == kColour && seen.lopnWidth.x == 3;
                 EXPECT_FALSE(same) << "the pen of the last session is not there";
             };
         }},
        {"open IPX socket",
         [](Session& s) {
             testsupport::WriteNetCfg(s.windowsDirectory(), "127.0.0.2", nwtest::TestPort(7));
             DWORD task = 0;
             EXPECT_EQ(IPXInitialize(&task, 8, 0), 0);
             // The same fixed socket number is opened in both sessions, so one left open would be
             // reported as a clash.
             WORD socket = 0x4567;
             EXPECT_EQ(IPXOpenSocket(task, &socket, 0xFF), 0);
             return [] {
                 DWORD task = 0;
                 EXPECT_EQ(IPXInitialize(&task, 8, 0), 0) << "not IPX_ALREADY_INITIALIZED";
                 WORD socket = 0x4567;
                 EXPECT_EQ(IPXOpenSocket(task, &socket, 0xFF), 0) << "not IPX_SOCKET_ALREADY_OPEN";
                 IPXCloseSocket(task, socket);
                 IPXSPXDeinit(task);
             };
         }},
    };
    return cases;
}

TEST_F(Session, WhatOneSessionMadeIsGoneInTheNext) {
    for (const StateCase& c : StateCases()) {
        SCOPED_TRACE(c.kind);
        const std::function<void()> gone = c.make(*this);
        NextSession();
        gone();
        // The checks leave things behind too, such as a popup or a changed cursor count, and this
        // restart clears them before the next case.
        NextSession();
    }
}

}  // namespace
}  // namespace usertest
