// Activation and focus: the messages and their order, and who becomes active when the active
// window goes.
#include "user_fixture.h"
#include "platform/video/screen.h"

namespace usertest {
namespace {

using ActivationTest = UserTest;

// A filter for Messages, not an expected order. The lists come back in order of arrival: below,
// WM_KILLFOCUS precedes the second window's WM_SETFOCUS although it stands last here.
const std::vector<UINT> kActivationMessages = {WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS};

TEST_F(ActivationTest, SwitchingSendsDeactivationThenActivation) {
    HWND first = Popup(0, 0, 100, 100);
    EXPECT_EQ(Messages(first, kActivationMessages),
              (std::vector<std::pair<HWND, UINT>>{
                  {first, WM_ACTIVATEAPP}, {first, WM_NCACTIVATE}, {first, WM_ACTIVATE}, {first, WM_SETFOCUS}}));
    // Style 0 leaves out WS_VISIBLE, so creating this window does not activate it; the first is
    // still active when SetActiveWindow returns it.
    HWND second = Popup(50, 50, 100, 100, 0);
    Log().seen.clear();
    EXPECT_EQ(SetActiveWindow(second), first);
    // A window of 0 takes the messages of both windows, which shows how they interleave.
    // WM_ACTIVATEAPP is absent because the activation stays within one application.
    EXPECT_EQ(Messages(0, kActivationMessages), (std::vector<std::pair<HWND, UINT>>{{first, WM_NCACTIVATE},
                                                                                    {first, WM_ACTIVATE},
                                                                                    {first, WM_KILLFOCUS},
                                                                                    {second, WM_NCACTIVATE},
                                                                                    {second, WM_ACTIVATE},
                                                                                    {second, WM_SETFOCUS}}));
    // Entry 0 is the first window's deactivation, entry 1 the second's activation. In each, the
    // low word of lParam names the window on the other side of the switch.
    const std::vector<Seen> activates = SeenOf(WM_ACTIVATE);
    EXPECT_EQ(activates[0].wParam, WA_INACTIVE);
    EXPECT_EQ(LOWORD(activates[0].lParam), second);
    EXPECT_EQ(activates[1].wParam, WA_ACTIVE);
    EXPECT_EQ(LOWORD(activates[1].lParam), first);
    EXPECT_EQ(GetActiveWindow(), second);
    EXPECT_EQ(GetFocus(), second);
}

TEST_F(ActivationTest, FocusMovesWithSetFocus) {
    HWND popup = Popup(0, 0, 100, 100);
    HWND a = Child(popup, 1, 0, 0, 10, 10);
    HWND b = Child(popup, 2, 20, 0, 10, 10);
    SetFocus(a);
    Log().seen.clear();
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(Messages(0, {WM_SETFOCUS, WM_KILLFOCUS}),
              (std::vector<std::pair<HWND, UINT>>{{a, WM_KILLFOCUS}, {b, WM_SETFOCUS}}));
    // Each wParam names the partner: the loser is told who gains the focus, the gainer who lost
    // it.
    EXPECT_EQ(SeenOf(WM_KILLFOCUS)[0].wParam, b);
    EXPECT_EQ(SeenOf(WM_SETFOCUS)[0].wParam, a);
    // The focus does not fall back to the parent or the sibling when its window is destroyed.
    DestroyWindow(b);
    EXPECT_EQ(GetFocus(), 0);
}

TEST_F(ActivationTest, DestroyingTheActiveWindowActivatesItsOwner) {
    HWND owner = Popup(0, 0, 300, 300);
    // Created after the owner, so it was active more recently; ownership has to outweigh that
    // below.
    HWND unrelated = Popup(400, 0, 100, 100);
    HWND owned = Popup(50, 50, 100, 100, WS_VISIBLE, owner);
    ASSERT_EQ(GetActiveWindow(), owned);
    Log().seen.clear();
    DestroyWindow(owned);
    EXPECT_EQ(GetActiveWindow(), owner);
    // The dying window hears of its deactivation before its WM_DESTROY.
    EXPECT_EQ(Messages(owned, {WM_ACTIVATE, WM_DESTROY}),
              (std::vector<std::pair<HWND, UINT>>{{owned, WM_ACTIVATE}, {owned, WM_DESTROY}}));
    // Without an owner the next visible window on top becomes active; without one, none.
    DestroyWindow(owner);
    EXPECT_EQ(GetActiveWindow(), unrelated);
    Log().seen.clear();
    DestroyWindow(unrelated);
    EXPECT_EQ(GetActiveWindow(), 0);
    // When the last window goes, the application itself is deactivated, and hears so once.
    EXPECT_EQ(Messages(0, {WM_ACTIVATEAPP}), (std::vector<std::pair<HWND, UINT>>{{unrelated, WM_ACTIVATEAPP}}));
    EXPECT_EQ(SeenOf(WM_ACTIVATEAPP)[0].wParam, FALSE);
}

TEST_F(ActivationTest, CaptionFollowsTheAnswerToNcActivate) {
    HWND keeper = Popup(0, 0, 200, 100, WS_VISIBLE | WS_CAPTION | WS_SYSMENU);
    HWND plain = Popup(0, 120, 200, 100, WS_VISIBLE | WS_CAPTION | WS_SYSMENU);
    const dw::video::Surface& screen = dw::video::TheScreen()->frame();
    // Reads one pixel ten rows below a window's top, so row 10 or 130, in a column inside both
    // captions. Pump must run first so that the captions are painted.
    auto captionOf = [&](int top) { return screen.row(top + 10)[185]; };
    Pump();
    EXPECT_EQ(captionOf(0), 0xFFFFFFu) << "inactive: white";
    EXPECT_EQ(captionOf(120), 0x000080u) << "active: dark blue";
    // A window that answers FALSE to its deactivation keeps looking active.
    Log().answer = [keeper](HWND hwnd, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        // Only the keeper's deactivation is answered here; an empty optional leaves other messages
        // to their usual handling.
        if (hwnd == keeper && message == WM_NCACTIVATE && wParam == FALSE) return FALSE;
        return std::nullopt;
    };
    // The keeper must become active first, so that the next call deactivates it with the answer in
    // place.
    SetActiveWindow(keeper);
    SetActiveWindow(plain);
    Pump();
    EXPECT_EQ(GetActiveWindow(), plain);
    EXPECT_EQ(captionOf(0), 0x000080u);
    EXPECT_EQ(captionOf(120), 0x000080u);
    // The same switch without the answer turns the caption white, so the answer alone made the
    // difference.
    Log().answer = nullptr;
    SetActiveWindow(keeper);
    SetActiveWindow(plain);
    Pump();
    EXPECT_EQ(captionOf(0), 0xFFFFFFu);
}

}  // namespace
}  // namespace usertest
