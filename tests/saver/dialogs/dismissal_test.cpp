// Dismissal of the saver: what input ends it, how far the mouse must move, the cursor nudge on
// clicks, and the password prompt's part in it. The saver window here is a window of the test
// whose procedure forwards everything to SaverFallbackProc, as SCREENSAVERPROC does; it counts
// the WM_CLOSE that a successful attempt posts instead of closing.
#include <optional>

#include "saver_dialog_fixture.h"

namespace saver_dialogs {
namespace {

// Feeds mouse, keyboard and window messages to a full-screen saver window and checks whether each
// sequence leads to a close request. The fixture opens the window and points theLog at its own
// log; a test then queues input and calls Drain(), which carries it through StandInSaverProc into
// SaverFallbackProc. The outcome is read from the close count and from the saver's globals
// anchorKnown, anchorPos and askingPassword. Those globals outlive a single attempt, so a test
// that makes several attempts has to reset them itself. The protected variant also answers the
// password prompt from the dialog's idle action, because the prompt runs inside Drain().
struct SaverLog {
    int closes = 0;
    bool hideMoves = false;  // the saver does not see mouse moves while set
};
// A window procedure is a plain function with no access to the fixture, so it reaches the running
// test's log through this pointer. While it is null, messages go straight to SaverFallbackProc.
SaverLog* theLog = nullptr;

// Swallowing WM_CLOSE keeps the window alive, so one window can serve a whole table of cases and a
// second close would show up as a count of 2.
LRESULT StandInSaverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (theLog && message == WM_CLOSE) {
        ++theLog->closes;
        return 0;
    }
    if (theLog && theLog->hideMoves && message == WM_MOUSEMOVE) return 0;
    return SaverFallbackProc(hwnd, message, wParam, lParam);
}

class DismissalTest : public SaverDialogTest {
protected:
    void SetUp() override {
        SaverDialogTest::SetUp();
        theLog = &log_;
        WNDCLASS wc{};
        wc.style = SAVER_CLASS_STYLE;
        wc.lpfnWndProc = StandInSaverProc;
        wc.hInstance = hMainInstance;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = "StandInSaverClass";
        ASSERT_TRUE(RegisterClass(&wc));
        // The popup covers the screen from 0,0, so its client coordinates equal screen coordinates
        // and a mouse move anywhere lands on it unless a dialog is in the way.
        saver_ = CreateWindowEx(WS_EX_TOPMOST, "StandInSaverClass", "", WS_POPUP | WS_VISIBLE, 0, 0, kScreenWidth,
                                kScreenHeight, 0, 0, hMainInstance, nullptr);
        ASSERT_NE(saver_, 0);
        // The saver code finds its window through this global, which has to be set before any
        // input is handled.
        saverWindow = saver_;
        // Messages caused by creating the window are handled here, so that they do not mix with
        // the input of the test.
        Drain();
    }
    void TearDown() override {
        // Cleared before the base class cleans up, so that late messages to the window no longer
        // touch the log.
        theLog = nullptr;
        SaverDialogTest::TearDown();
    }

    // Handles everything that is waiting: input, posted messages and what they cause.
    static void Drain() {
        MSG msg;
        // A password prompt runs its own message loop inside DispatchMessage, so this loop goes on
        // only after the prompt has been answered. PM_REMOVE takes a WM_QUIT off the queue like
        // any other message.
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    void MoveTo(int x, int y) {
        dwtest::MoveMouse(x, y);
        Drain();
    }
    // Moves the cursor where the saver does not see it move (another window was over it).
    void MoveUnseen(int x, int y) {
        // The flag has to stay set until MoveTo() has drained the queue, since the move is
        // swallowed when it is dispatched, not when it is queued. The cursor itself still moves.
        log_.hideMoves = true;
        MoveTo(x, y);
        log_.hideMoves = false;
    }
    static POINT Cursor() {
        POINT p;
        GetCursorPos(&p);
        return p;
    }

    SaverLog log_;
    HWND saver_ = 0;
};

// One piece of input in a dismissal case.
struct Input {
    // The kind decides what a and b mean: a position for the two moves, the button number or key
    // code in a, or the message in a and its wParam in b for Send. AltF4 uses neither.
    enum Kind { Move, HiddenMove, Button, KeyPress, AltF4, Send } kind;
    int a = 0;
    int b = 0;
};
Input Move(int x, int y) { return {Input::Move, x, y}; }
Input HiddenMove(int x, int y) { return {Input::HiddenMove, x, y}; }
Input Button(int button) { return {Input::Button, button}; }
Input KeyPress(int vk) { return {Input::KeyPress, vk}; }
Input AltF4() { return {Input::AltF4}; }
Input Send(UINT message, WPARAM wParam = 0) { return {Input::Send, static_cast<int>(message), wParam}; }

struct DismissalCase {
    const char* name;
    std::vector<Input> inputs;
    int closes;                             // attempts that succeeded (protection is off)
    std::optional<POINT> cursorAfter = {};  // where the cursor ends
};

TEST_F(DismissalTest, InputThatEndsTheSaverAndInputThatDoesNot) {
    // The distance is the sum of the horizontal and vertical offsets from the anchor, and it ends
    // the saver above three: from 10,10 to 12,11 is 2+1=3 and stays, to 12,12 is 2+2=4 and ends
    // it. A click in the middle shifts the cursor one right and one up, on the right edge only up,
    // and in the bottom-right corner one left and one up.
    const std::vector<DismissalCase> cases = {
        {"the first move only records the anchor", {Move(10, 10)}, 0},
        {"a sum of three stays", {Move(10, 10), Move(12, 11)}, 0},
        {"a sum of four ends it", {Move(10, 10), Move(12, 12)}, 1},
        {"four left and up ends it", {Move(100, 100), Move(97, 99)}, 1},
        {"small moves add up against the first anchor", {Move(10, 10), Move(11, 11), Move(12, 11), Move(12, 12)}, 1},
        {"wandering back within three stays", {Move(10, 10), Move(12, 11), Move(10, 10), Move(9, 10), Move(11, 11)}, 0},
        {"left click in the middle", {Move(320, 240), Button(0)}, 1, POINT{321, 239}},
        {"right click in the middle", {Move(320, 240), Button(1)}, 1, POINT{321, 239}},
        {"middle click in the middle", {Move(320, 240), Button(2)}, 1, POINT{321, 239}},
        {"click in the bottom-right corner", {Move(639, 479), Button(0)}, 1, POINT{638, 478}},
        {"click on the right edge", {Move(639, 200), Button(0)}, 1, POINT{639, 199}},
        {"click on the bottom edge", {Move(300, 479), Button(0)}, 1, POINT{301, 478}},
        {"a key press", {KeyPress(VK_A)}, 1},
        {"Alt+F4: the system key press", {AltF4()}, 1},
        {"key releases, characters and double clicks are no triggers",
         {Move(10, 10), Send(WM_KEYUP, VK_A), Send(WM_SYSKEYUP, VK_F4), Send(WM_CHAR, 'a'), Send(WM_SYSCHAR, 'x'),
          Send(WM_LBUTTONDBLCLK), Send(WM_RBUTTONDBLCLK), Send(WM_MBUTTONDBLCLK), Send(WM_LBUTTONUP),
          Send(WM_RBUTTONUP), Send(WM_MBUTTONUP)},
         0,
         POINT{10, 10}},
        {"deactivation without an anchor records it", {HiddenMove(50, 50), Send(WM_ACTIVATEAPP, 0), Move(52, 51)}, 0},
        {"deactivation after an unseen move of four ends it",
         {Move(50, 50), HiddenMove(52, 52), Send(WM_ACTIVATE, WA_INACTIVE)},
         1},
        {"activation is no trigger", {Move(50, 50), HiddenMove(60, 50), Send(WM_ACTIVATE, WA_ACTIVE)}, 0},
        {"once ending, later input is ignored",
         {Move(10, 10), KeyPress(VK_A), Move(200, 200), Button(0), KeyPress('B'), Send(WM_ACTIVATE, 0)},
         1},
    };
    for (const DismissalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have left an anchor and, after a success, askingPassword set. With
        // the old anchor the positioning move below could count as an attempt, and with
        // askingPassword set the new case's input would be ignored.
        anchorKnown = FALSE;
        askingPassword = FALSE;
        log_.closes = 0;
        dwtest::MoveMouse(320, 200);  // somewhere else first, so that the case's first move is one
        Drain();
        // The positioning move has itself recorded an anchor at 320,200, so it is dropped again
        // and the case starts without one.
        anchorKnown = FALSE;
        for (const Input& input : c.inputs) {
            switch (input.kind) {
            case Input::Move: MoveTo(input.a, input.b); break;
            case Input::HiddenMove: MoveUnseen(input.a, input.b); break;
            case Input::Button:
                dwtest::PressButton(input.a, true);
                dwtest::PressButton(input.a, false);
                Drain();
                break;
            case Input::KeyPress:
                Key(input.a);
                Drain();
                break;
            case Input::AltF4:
                AltKey(VK_F4);
                Drain();
                break;
            case Input::Send:
                // Sent directly, so the saver handles it before the call returns; Drain() then
                // picks up a WM_CLOSE that it may have posted.
                SendMessage(saver_, static_cast<UINT>(input.a), static_cast<WPARAM>(input.b), 0);
                Drain();
                break;
            }
        }
        EXPECT_EQ(log_.closes, c.closes);
        EXPECT_EQ(askingPassword != FALSE, c.closes > 0) << "a successful attempt keeps askingPassword set";
        // Cases without an expected position leave the cursor unchecked.
        if (c.cursorAfter) {
            EXPECT_EQ(Cursor().x, c.cursorAfter->x);
            EXPECT_EQ(Cursor().y, c.cursorAfter->y);
        }
    }
}

TEST_F(DismissalTest, SystemCommandsAndDeactivationOfTheCaption) {
    EXPECT_EQ(SendMessage(saver_, WM_SYSCOMMAND, SC_CLOSE, 0), 0);
    EXPECT_EQ(SendMessage(saver_, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
    Drain();
    EXPECT_EQ(log_.closes, 0) << "SC_CLOSE is refused, not turned into WM_CLOSE";
    EXPECT_TRUE(IsWindow(saver_));

    // Returning 0 to a WM_NCACTIVATE with FALSE refuses the change of the caption, while a nonzero
    // answer lets it go ahead.
    EXPECT_EQ(SendMessage(saver_, WM_NCACTIVATE, FALSE, 0), 0) << "not asking: the caption stays active";
    EXPECT_NE(SendMessage(saver_, WM_NCACTIVATE, TRUE, 0), 0);
    // Set by hand to stand for an open prompt, since this answer depends on the flag alone.
    askingPassword = TRUE;
    EXPECT_NE(SendMessage(saver_, WM_NCACTIVATE, FALSE, 0), 0) << "asking: the default processing";
    askingPassword = FALSE;

    // This comes last because the checks above need the window. Drain() must not run afterwards,
    // as it would remove the quit message that is looked for next.
    DestroyWindow(saver_);
    MSG msg{};
    ASSERT_TRUE(PeekMessage(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0) << "WM_DESTROY posts the quit message with 0";
}

class ProtectedDismissalTest : public DismissalTest {
protected:
    void SetUp() override {
        DismissalTest::SetUp();
        StorePassword("tiger");
        SetProtection(1);
        // Each prompt that comes up is counted and answered by the test's current reply.
        dwtest::SetDialogIdleAction([this](HWND dialog) {
            // Other dialogs are passed over. A reply that enters a wrong password would bring up
            // the incorrect-password box, which has no such field and gets no answer here.
            if (GetDlgItem(dialog, IDC_PASSWORD) == 0) return;
            if (dialog != lastPrompt_) {
                lastPrompt_ = dialog;
                ++prompts_;
                replied_ = false;
            }
            if (!replied_) {
                // Set before the call, so that an idle spell arising inside the reply would not
                // run it a second time.
                replied_ = true;
                reply_(dialog);
            }
        });
    }
    // Escape by default, which cancels the prompt without moving the mouse and so leaves the
    // distance to the anchor alone.
    std::function<void(HWND)> reply_ = [](HWND) { Key(VK_ESCAPE); };
    int prompts_ = 0;
    HWND lastPrompt_ = 0;
    bool replied_ = false;
};

TEST_F(ProtectedDismissalTest, AFailedAttemptKeepsTheAnchorOnlyWhenAKeyStartedIt) {
    MoveTo(300, 100);  // the anchor
    // Cancel with the mouse: the cursor goes to the prompt's Cancel button, far from the anchor.
    reply_ = [](HWND prompt) { ClickCentre(GetDlgItem(prompt, IDCANCEL)); };
    Key(VK_A);
    Drain();
    EXPECT_EQ(prompts_, 1);
    EXPECT_EQ(log_.closes, 0);
    EXPECT_FALSE(askingPassword);
    EXPECT_EQ(GetFocus(), saver_) << "the focus goes back to the saver";
    EXPECT_TRUE(anchorKnown) << "a key started it: the anchor stays";
    EXPECT_EQ(anchorPos.x, 300);
    EXPECT_EQ(anchorPos.y, 100);

    reply_ = [](HWND) { Key(VK_ESCAPE); };
    // The offset from the kept anchor is 280+80=360, well above three, so this one move is enough
    // to start an attempt.
    MoveTo(20, 20);  // over the saver, far from the kept anchor: a new attempt
    EXPECT_EQ(prompts_, 2);
    EXPECT_FALSE(anchorKnown) << "a move started it: the anchor is cleared";

    MoveTo(40, 40);  // only records the new anchor
    EXPECT_EQ(prompts_, 2);
    // From the new anchor at 40,40 this is 2+1=3 and stays; the next move makes it 4+2=6 and
    // brings up the third prompt.
    MoveTo(42, 41);
    EXPECT_EQ(prompts_, 2);
    MoveTo(44, 42);
    EXPECT_EQ(prompts_, 3);
    EXPECT_EQ(log_.closes, 0);
    // The modal prompt disables its owner, which has to be enabled again once the prompt is gone.
    EXPECT_TRUE(IsWindowEnabled(saver_));
}

TEST_F(ProtectedDismissalTest, WhileThePromptIsUpEveryTriggerReturnsZeroAtOnce) {
    std::vector<LRESULT> results;
    LRESULT ncDeactivate = 0;
    bool askingMeanwhile = false;
    reply_ = [&](HWND prompt) {
        askingMeanwhile = askingPassword != FALSE;
        POINT far{5, 5};
        // The cursor is now 295+95=390 away from the anchor at 300,100, so the move and the
        // deactivation sent below would both count as attempts if the saver were not already
        // asking.
        SetCursorPos(far.x, far.y);
        results.push_back(SendMessage(saver_, WM_KEYDOWN, 'B', 0));
        results.push_back(SendMessage(saver_, WM_SYSKEYDOWN, VK_F4, 0x20000000));
        results.push_back(SendMessage(saver_, WM_LBUTTONDOWN, 0, 0));
        results.push_back(SendMessage(saver_, WM_RBUTTONDOWN, 0, 0));
        results.push_back(SendMessage(saver_, WM_MOUSEMOVE, 0, 0));
        results.push_back(SendMessage(saver_, WM_ACTIVATE, WA_INACTIVE, 0));
        // Kept apart from the results because a nonzero answer is expected here, while the six
        // triggers must all give 0.
        ncDeactivate = SendMessage(saver_, WM_NCACTIVATE, FALSE, 0);
        SetDlgItemText(prompt, IDC_PASSWORD, "TIGER");
        Key(VK_RETURN);
    };
    MoveTo(300, 100);
    Key(VK_A);
    Drain();
    EXPECT_TRUE(askingMeanwhile);
    // Comparing with exactly six zeros also shows that the reply ran once, since a second run
    // would have added six more.
    EXPECT_EQ(results, std::vector<LRESULT>(6, 0));
    EXPECT_NE(ncDeactivate, 0) << "while asking, WM_NCACTIVATE FALSE gets the default processing";
    EXPECT_EQ(prompts_, 1) << "no trigger opened a second prompt";
    EXPECT_EQ(log_.closes, 1) << "the right password ends the saver";
    EXPECT_TRUE(askingPassword);
}

TEST_F(ProtectedDismissalTest, ProtectionIsReadFromTheFileAtEachAttempt) {
    saverSettings.PWProtected = 0;  // what the saver read at its start is not used
    MoveTo(300, 100);
    Key(VK_A);
    Drain();
    EXPECT_EQ(prompts_, 1);
    EXPECT_EQ(log_.closes, 0);

    SetProtection(0);
    // The value in memory now says the opposite of the file again, so a saver that used it would
    // show a prompt.
    saverSettings.PWProtected = 1;
    Key(VK_A);
    Drain();
    EXPECT_EQ(prompts_, 1) << "protection now off: no prompt";
    EXPECT_EQ(log_.closes, 1);

    // The success above left askingPassword set, and the next key would be ignored without this
    // reset.
    askingPassword = FALSE;
    log_.closes = 0;
    // On a case-sensitive file system the two spellings are different files. Removing a file that
    // is not there is no error. PWProtected is still 1 in memory at this point.
    std::filesystem::remove(Path("control.ini"));
    std::filesystem::remove(Path("CONTROL.INI"));
    Key(VK_A);
    Drain();
    EXPECT_EQ(prompts_, 1) << "no file: protection counts as off";
    EXPECT_EQ(log_.closes, 1);
}

}  // namespace
}  // namespace saver_dialogs
