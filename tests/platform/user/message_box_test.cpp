// Message boxes answered by the test, and real ones run modally and dismissed by input.
#include "platform/user/startup.h"
#include "user_fixture.h"

namespace usertest {
namespace {

using MessageBoxTest = UserTest;

// Checks MessageBox in two ways. With an answer set beforehand, the call returns it and leaves a
// record of its owner, text, caption and type. Otherwise a real box runs its own message loop, and
// a 20 ms timer dispatched by that loop plays one scripted step per tick, so that input arrives
// while MessageBox is still blocking the test. The script sits in one static object, shared by the
// test, the timer procedure and the message filter, and each Run starts it afresh.
TEST_F(MessageBoxTest, AnsweredBoxesAreRecorded) {
    HWND owner = Popup(0, 0, 10, 10);
    dwtest::AnswerMessageBoxes(IDRETRY);
    EXPECT_EQ(MessageBox(owner, "Disk full", "Driftwhorl", MB_RETRYCANCEL | MB_ICONEXCLAMATION), IDRETRY);
    const std::vector<dwtest::MessageBoxCall> calls = dwtest::MessageBoxCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].owner, owner);
    EXPECT_EQ(calls[0].text, "Disk full");
    EXPECT_EQ(calls[0].caption, "Driftwhorl");
    EXPECT_EQ(calls[0].type, MB_RETRYCANCEL | MB_ICONEXCLAMATION);
    EXPECT_TRUE(IsWindowEnabled(owner));
    dwtest::ClearMessageBoxCalls();
    EXPECT_TRUE(dwtest::MessageBoxCalls().empty());
}

// Injected input is read by the box's own loop, which this timer procedure also shows running.
struct BoxScript {
    std::vector<std::function<void()>> steps;
    size_t next = 0;
    HWND owner = 0;
    bool ownerDisabledMeanwhile = false;
    int filterCalls = 0;
};

// Static because the timer and hook procedures have no parameter through which a test could hand
// them its state.
BoxScript& Script() {
    static BoxScript script;
    return script;
}

void CALLBACK ScriptTimer(HWND, UINT, UINT, DWORD) {
    BoxScript& script = Script();
    // Looked at before the step of the same tick: that step may end the box, after which the owner
    // is enabled again.
    if (script.owner && !IsWindowEnabled(script.owner)) script.ownerDisabledMeanwhile = true;
    // The index moves on before the step runs, so a nested tick could not start the same step
    // twice. Ticks after the last step do nothing.
    if (script.next < script.steps.size()) script.steps[script.next++]();
}

LRESULT CALLBACK CountingFilter(int code, WPARAM wParam, LPARAM lParam) {
    if (code == MSGF_MESSAGEBOX) ++Script().filterCalls;
    (void)wParam;
    (void)lParam;
    return 0;
}

class RealMessageBoxTest : public UserTest {
protected:
    int Run(HWND owner, UINT type, std::vector<std::function<void()>> steps) {
        Script() = BoxScript{};
        Script().owner = owner;
        Script().steps = std::move(steps);
        // With no window, SetTimer chooses the identifier itself, so the returned value is the one
        // KillTimer needs.
        const UINT timer = SetTimer(0, 0, 20, ScriptTimer);
        const int result = MessageBox(owner, "Is this the right answer to the question?", "Question", type);
        KillTimer(0, timer);
        return result;
    }

    static void Key(int vk) {
        dwtest::PressKey(vk, true);
        dwtest::PressKey(vk, false);
    }
};

TEST_F(RealMessageBoxTest, EnterPressesTheDefaultButton) {
    HWND owner = Popup(0, 0, 640, 480);
    const FARPROC filter = MakeProcInstance(reinterpret_cast<PROC>(CountingFilter), instance());
    SetWindowsHook(WH_MSGFILTER, filter);
    // The empty first step leaves the box open for a whole tick before Enter arrives at the
    // second.
    EXPECT_EQ(Run(owner, MB_YESNO | MB_ICONQUESTION, {[] {}, [] { Key(VK_RETURN); }}), IDYES);
    EXPECT_TRUE(Script().ownerDisabledMeanwhile);
    EXPECT_GT(Script().filterCalls, 0);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner) << "the owner is active again";
    UnhookWindowsHook(WH_MSGFILTER, filter);
    FreeProcInstance(filter);

    EXPECT_EQ(Run(owner, MB_YESNOCANCEL | MB_DEFBUTTON2, {[] { Key(VK_RETURN); }}), IDNO);
}

TEST_F(RealMessageBoxTest, EscapeCancelsWhereThereIsCancelAndKeysMoveTheFocus) {
    EXPECT_EQ(Run(0, MB_OKCANCEL, {[] { Key(VK_ESCAPE); }}), IDCANCEL);
    EXPECT_EQ(Run(0, MB_OK, {[] { Key(VK_ESCAPE); }}), IDOK);
    // Esc does nothing in a Yes/No box; Tab moves to No.
    EXPECT_EQ(Run(0, MB_YESNO, {[] { Key(VK_ESCAPE); }, [] { Key(VK_TAB); }, [] { Key(VK_RETURN); }}), IDNO);
    EXPECT_EQ(Run(0, MB_ABORTRETRYIGNORE, {[] { dwtest::TypeChar('i'); }}), IDIGNORE);
}

TEST_F(RealMessageBoxTest, AClickOnAButtonAnswers) {
    EXPECT_EQ(Run(0, MB_RETRYCANCEL, {[] {
                      // The box is the active window: find its second button from its layout.
                      HWND box = GetActiveWindow();
                      RECT rect;
                      GetClientRect(box, &rect);
                      // Three quarters across lies in the right half: in a client area 300 wide, x
                      // is 225. The test depends on the buttons being side by side near the
                      // bottom.
                      POINT p{static_cast<int16_t>(rect.right * 3 / 4), static_cast<int16_t>(rect.bottom - 20)};
                      ClientToScreen(box, &p);
                      dwtest::MoveMouse(p.x, p.y);
                      dwtest::PressButton(0, true);
                      dwtest::PressButton(0, false);
                  }}),
              IDCANCEL);
}

TEST_F(RealMessageBoxTest, AQuitMessageEndsTheBoxAndIsKeptForTheProgram) {
    EXPECT_EQ(Run(0, MB_OKCANCEL, {[] { PostQuitMessage(5); }}), IDCANCEL);
    MSG msg;
    // The box's loop met the quit message first, yet GetMessage still returns FALSE here with exit
    // code 5, so the program's own loop would end too.
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.wParam, 5);
}

TEST_F(RealMessageBoxTest, ACleanEndEndsTheBoxAndDestroysItsOwner) {
    HWND owner = Popup(0, 0, 640, 480);
    EXPECT_EQ(Run(owner, MB_OKCANCEL, {[] { dw::user::RequestCleanEnd(); }}), IDCANCEL);
    EXPECT_FALSE(IsWindow(owner));
}

TEST_F(MessageBoxTest, MessageBeepIsRecorded) {
    MessageBeep(MB_ICONEXCLAMATION);
    MessageBeep(0);
    EXPECT_EQ(dwtest::Beeps(), (std::vector<UINT>{MB_ICONEXCLAMATION, 0}));
}

}  // namespace
}  // namespace usertest
