// Modal dialogs driven message by message: focus, keys, the default button, the message
// filter hook, the owner, and the ways a dialog ends.
#include "dialog_fixture.h"
#include "platform/user/startup.h"

namespace dialogs_test {
namespace {

// The control ids stay clear of IDOK (1) and IDCANCEL (2), which the dialog manager itself sends
// for Enter and Escape, so a result always tells which control ended the dialog.
constexpr uint16_t kForm = 100;
constexpr int kName = 10;
constexpr int kNameLabel = 11;
constexpr int kCity = 12;
constexpr int kNoStop = 13;
constexpr int kApply = 14;

// A label, three edits (the third without tab stop) and OK (default), Apply, Cancel.
Template Form() {
    // The order of the items is part of the test data: controls are created in this order, Tab
    // follows it, and a label's mnemonic goes to the control after the label. Moving "&Name:" away
    // from the Name edit, or Apply away from its place between OK and Cancel, changes what the Tab
    // and mnemonic tests see.
    Template t;
    t.items = {
        {4, 4, 40, 10, kNameLabel, kLabel, "STATIC", "&Name:"},
        {50, 4, 80, 12, kName, kEdit, "EDIT", "Ann"},
        {50, 20, 80, 12, kCity, kEdit, "EDIT", "Oslo"},
        {50, 36, 80, 12, kNoStop, kChild | WS_BORDER, "EDIT", ""},
        {4, 60, 40, 14, IDOK, kDefButton, "BUTTON", "OK"},
        {50, 60, 40, 14, kApply, kButton, "BUTTON", "&Apply"},
        {100, 60, 40, 14, IDCANCEL, kButton, "BUTTON", "Cancel"},
    };
    return t;
}

// A dialog procedure that ends the dialog with the id of any button command it gets, and
// keeps the button commands (not the edits' notifications).
struct Recorder {
    std::vector<std::pair<WPARAM, WORD>> commands;  // id, notification
    DialogHandler handler(bool endOnButtons = true) {
        // The returned function keeps a pointer to this Recorder, so the Recorder must outlive the
        // Run it is passed to. With endOnButtons false it only records, and a step has to end the
        // dialog.
        return [this, endOnButtons](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
            if (message == WM_INITDIALOG) return TRUE;
            // In the 16-bit layout wParam is the control id alone and the notification sits in the
            // high word of lParam, so the id can be compared without masking. FALSE leaves the
            // message to the dialog manager's default handling.
            if (message != WM_COMMAND || wParam == kName || wParam == kCity || wParam == kNoStop) return FALSE;
            commands.emplace_back(wParam, HIWORD(lParam));
            // The id becomes the dialog's result, so a test can read from Run which button was
            // chosen: IDOK gives 1, kApply gives 14.
            if (endOnButtons && (wParam == IDOK || wParam == IDCANCEL || wParam == kApply)) EndDialog(dialog, wParam);
            return TRUE;
        };
    }
};

class DialogBoxes : public DialogTest {
protected:
    void SetUp() override {
        // The base class publishes its resource table first; AddDialog then appends the form and
        // publishes again, so each test starts with exactly this one template.
        DialogTest::SetUp();
        AddDialog(kForm, Form());
    }
};

// What WM_INITDIALOG receives is taken in the handler, but focus and selection are read in a step.
// The dialog manager sets them only after the handler has returned TRUE, so reading them inside
// the handler would be too early.
TEST_F(DialogBoxes, InitDialogGetsFocusControlAndParamThenFirstTabStopIsSelected) {
    int given = 0;
    LPARAM param = 0;
    int focus = 0;
    LRESULT selection = 0;
    const int result = Run(
        kForm,
        [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
            if (message == WM_INITDIALOG) {
                given = GetDlgCtrlID(static_cast<HWND>(wParam));
                param = lParam;
                return TRUE;
            }
            return FALSE;
        },
        {[&](HWND dialog) {
            focus = GetDlgCtrlID(GetFocus());
            // EM_GETSEL packs the start of the selection in the low word and its end in the high
            // word. "Ann" has three characters, so a full selection is MAKELONG(0, 3).
            selection = SendDlgItemMessage(dialog, kName, EM_GETSEL, 0, 0);
            EndDialog(dialog, 7);
        }},
        0, 0x12345678);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(param, 0x12345678);
    EXPECT_EQ(given, kName) << "WM_INITDIALOG names the first tab stop";
    EXPECT_EQ(focus, kName);
    EXPECT_EQ(selection, MAKELONG(0, 3)) << "the edit's text is selected";
}

TEST_F(DialogBoxes, InitDialogReturningFalseKeepsTheFocusItSet) {
    int focus = 0;
    Run(kForm,
        [&](HWND dialog, UINT message, WPARAM, LPARAM) -> BOOL {
            // The focus goes to City, the second edit, because the dialog manager's own choice
            // would be Name. Only a kept focus can then give kCity in the step below.
            if (message == WM_INITDIALOG) SetFocus(GetDlgItem(dialog, kCity));
            return FALSE;
        },
        {[&](HWND dialog) {
            focus = GetDlgCtrlID(GetFocus());
            EndDialog(dialog, 0);
        }});
    EXPECT_EQ(focus, kCity);
}

// Keys and looks at the focus are separate steps because a pressed key takes effect only when the
// dialog's loop handles it. A note in the same step as the key would still see the old focus.
TEST_F(DialogBoxes, TabGoesRoundTheEnabledVisibleTabStopsAndShiftTabBack) {
    std::vector<int> seen;
    auto note = [&](HWND) { seen.push_back(GetDlgCtrlID(GetFocus())); };
    auto tab = [](HWND) { Key(VK_TAB); };
    auto backTab = [](HWND) { KeyWith(VK_SHIFT, VK_TAB); };
    Recorder recorder;
    const int result = Run(kForm, recorder.handler(),
                           {
                               note,
                               tab,
                               note,
                               tab,
                               note,
                               [](HWND dialog) { EnableWindow(GetDlgItem(dialog, kApply), FALSE); },
                               tab,
                               note,
                               tab,
                               note,
                               backTab,
                               note,
                               backTab,
                               note,
                               [](HWND dialog) { EndDialog(dialog, 3); },
                           });
    EXPECT_EQ(result, 3);
    // Traced: the start is Name, and two Tabs give City and OK. With Apply disabled the next Tab
    // goes from OK to Cancel, and one more wraps round to Name. Shift+Tab then wraps back to
    // Cancel and passes over Apply again to OK. The closing 3 matches no button id, so it shows
    // that no key ended the dialog early.
    const std::vector<int> expected = {kName, kCity, IDOK, IDCANCEL, kName, IDCANCEL, IDOK};
    EXPECT_EQ(seen, expected) << "no tab stop on 13, and Apply once disabled is passed over";
}

TEST_F(DialogBoxes, EnterChoosesTheDefaultButtonOrThePushButtonWithTheFocus) {
    Recorder onEdit;
    EXPECT_EQ(Run(kForm, onEdit.handler(), {[](HWND) { Key(VK_RETURN); }}), IDOK);
    // One Enter must give exactly one command. The assertion is fatal because the next line reads
    // the first element, which an empty list does not have.
    ASSERT_EQ(onEdit.commands.size(), 1u);
    EXPECT_EQ(onEdit.commands[0].second, BN_CLICKED);

    Recorder onButton;
    // The focus moves in a step of its own, before the key. Enter then has to give Apply although
    // OK is still the template's default button.
    EXPECT_EQ(Run(kForm, onButton.handler(),
                  {[](HWND dialog) { SetFocus(GetDlgItem(dialog, kApply)); }, [](HWND) { Key(VK_RETURN); }}),
              kApply);
}

TEST_F(DialogBoxes, EscapeCancelsAndSpaceClicksTheFocusedButton) {
    Recorder escape;
    EXPECT_EQ(Run(kForm, escape.handler(), {[](HWND) { Key(VK_ESCAPE); }}), IDCANCEL);
    Recorder space;
    // Space is handled by the focused button itself rather than by the dialog manager, and the
    // click comes back as an ordinary WM_COMMAND that ends the dialog with Apply's id.
    EXPECT_EQ(Run(kForm, space.handler(),
                  {[](HWND dialog) { SetFocus(GetDlgItem(dialog, kApply)); }, [](HWND) { Key(VK_SPACE); }}),
              kApply);
}

// The empty step gives the loop another turn after the key, so that a wrongly sent IDCANCEL would
// end the dialog with 2 before the last step can end it with 5.
TEST_F(DialogBoxes, CtrlEscapeIsTheTaskListNotCancel) {
    std::vector<WPARAM> commands;
    const int result = Run(kForm,
                           [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> BOOL {
                               // The system uses the low four bits of a WM_SYSCOMMAND wParam for
                               // itself, so they are masked off before the comparison with
                               // SC_TASKLIST.
                               if (message == WM_SYSCOMMAND) commands.push_back(wParam & 0xFFF0);
                               if (message == WM_COMMAND && wParam == IDCANCEL) EndDialog(dialog, IDCANCEL);
                               // TRUE for WM_SYSCOMMAND marks the command as handled, so the
                               // default handling does not act on the task list request during the
                               // test.
                               return message == WM_INITDIALOG || message == WM_SYSCOMMAND;
                           },
                           {
                               [](HWND) { KeyWith(VK_CONTROL, VK_ESCAPE); },
                               [](HWND) {},
                               [](HWND dialog) { EndDialog(dialog, 5); },
                           });
    EXPECT_EQ(result, 5);
    EXPECT_EQ(commands, std::vector<WPARAM>{SC_TASKLIST});
}

TEST_F(DialogBoxes, SetDefIdMovesTheDefaultAndItsLook) {
    LRESULT before = 0;
    LRESULT after = 0;
    DWORD okStyle = 0;
    DWORD cancelStyle = 0;
    DWORD cancelStyleOnApply = 0;
    Recorder recorder;
    const int result = Run(kForm, recorder.handler(),
                           {
                               [&](HWND dialog) {
                                   before = SendMessage(dialog, DM_GETDEFID, 0, 0);
                                   SendMessage(dialog, DM_SETDEFID, IDCANCEL, 0);
                                   after = SendMessage(dialog, DM_GETDEFID, 0, 0);
                                   // The low four bits of a button's style hold its type: 0 for
                                   // BS_PUSHBUTTON, 1 for BS_DEFPUSHBUTTON. The mask drops flags
                                   // such as WS_TABSTOP, which would make the comparison fail.
                                   okStyle = GetWindowLong(GetDlgItem(dialog, IDOK), GWL_STYLE) & 0x0F;
                                   cancelStyle = GetWindowLong(GetDlgItem(dialog, IDCANCEL), GWL_STYLE) & 0x0F;
                                   SetFocus(GetDlgItem(dialog, kApply));
                                   cancelStyleOnApply = GetWindowLong(GetDlgItem(dialog, IDCANCEL), GWL_STYLE) & 0x0F;
                                   // The focus has to leave Apply before Enter is pressed in the
                                   // next step. A focused push button takes Enter for itself, so
                                   // the result would be kApply whatever the default id was.
                                   SetFocus(GetDlgItem(dialog, kName));
                               },
                               [](HWND) { Key(VK_RETURN); },
                           });
    // DM_GETDEFID answers with the id in the low word and DC_HASDEFID in the high word, so the
    // expected value needs both halves.
    EXPECT_EQ(before, MAKELONG(IDOK, DC_HASDEFID));
    EXPECT_EQ(after, MAKELONG(IDCANCEL, DC_HASDEFID));
    EXPECT_EQ(okStyle, static_cast<DWORD>(BS_PUSHBUTTON));
    EXPECT_EQ(cancelStyle, static_cast<DWORD>(BS_DEFPUSHBUTTON));
    EXPECT_EQ(cancelStyleOnApply, static_cast<DWORD>(BS_PUSHBUTTON)) << "the focused push button has the look";
    EXPECT_EQ(result, IDCANCEL) << "Enter on an edit gives the new default";
}

TEST_F(DialogBoxes, DisabledDefaultButtonIgnoresEnter) {
    Recorder recorder;
    // As in the Ctrl+Escape test, an empty step lets the loop deal with the key before the dialog
    // is ended. A result of 42 together with an empty command list shows that Enter neither closed
    // the dialog nor sent anything.
    const int result = Run(kForm, recorder.handler(),
                           {
                               [](HWND dialog) { EnableWindow(GetDlgItem(dialog, IDOK), FALSE); },
                               [](HWND) { Key(VK_RETURN); },
                               [](HWND) {},
                               [](HWND dialog) { EndDialog(dialog, 42); },
                           });
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(recorder.commands.empty());
}

TEST_F(DialogBoxes, MnemonicsChooseButtonsAndMoveFromLabelsToTheirFields) {
    int focusAfterLabel = 0;
    Recorder recorder;
    // The focus starts on City so that Alt+N has a visible effect: the label cannot take the focus
    // and hands it to the Name edit behind it. Alt+A needs no focus on Apply; it clicks the
    // button, which ends the dialog through the recorder.
    const int result = Run(kForm, recorder.handler(),
                           {
                               [](HWND dialog) { SetFocus(GetDlgItem(dialog, kCity)); },
                               [](HWND) { KeyWith(VK_MENU, 'N'); },
                               [&](HWND) { focusAfterLabel = GetDlgCtrlID(GetFocus()); },
                               [](HWND) { KeyWith(VK_MENU, 'A'); },
                           });
    EXPECT_EQ(focusAfterLabel, kName);
    EXPECT_EQ(result, kApply);
}

TEST_F(DialogBoxes, CloseArrivesAsCancel) {
    Recorder recorder;
    // Neither message ends the dialog by itself. Each has to arrive at the recorder as WM_COMMAND
    // with IDCANCEL, and the recorder then calls EndDialog. SC_CLOSE takes one stage more, as its
    // default handling sends WM_CLOSE.
    EXPECT_EQ(Run(kForm, recorder.handler(), {[](HWND dialog) { SendMessage(dialog, WM_CLOSE, 0, 0); }}), IDCANCEL);
    Recorder bySystemMenu;
    EXPECT_EQ(
        Run(kForm, bySystemMenu.handler(), {[](HWND dialog) { SendMessage(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }}),
        IDCANCEL);
}

TEST_F(DialogBoxes, DialogProcResultGoesThroughMsgResult) {
    LRESULT answer = 0;
    Run(kForm,
        [](HWND dialog, UINT message, WPARAM, LPARAM) -> BOOL {
            // The offset keeps the message clear of DM_GETDEFID and DM_SETDEFID, which the dialog
            // manager owns at WM_USER + 0 and WM_USER + 1.
            if (message == WM_USER + 50) {
                // A dialog procedure's own return value only says whether it handled the message.
                // The answer for the sender is stored in DWL_MSGRESULT just before returning TRUE,
                // and SendMessage then gives 1234 instead of 1.
                SetWindowLong(dialog, DWL_MSGRESULT, 1234);
                return TRUE;
            }
            return FALSE;
        },
        {[&](HWND dialog) {
            answer = SendMessage(dialog, WM_USER + 50, 0, 0);
            EndDialog(dialog, 0);
        }});
    EXPECT_EQ(answer, 1234);
}

TEST_F(DialogBoxes, OwnerIsDisabledWhileTheDialogRunsThenEnabledAndActive) {
    int timerTicks = 0;
    int idleMessages = 0;
    const HWND owner = MakeWindow([&](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == WM_TIMER) ++timerTicks;
        if (message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX) ++idleMessages;
        // This value tells TestWindowProc to go on to DefWindowProc, so the owner counts its
        // messages and otherwise behaves like a plain window.
        return -12345;
    });
    ASSERT_NE(owner, 0);
    SetActiveWindow(owner);
    SetTimer(owner, 1, 10, nullptr);
    BOOL enabledInside = TRUE;
    HWND ownerOfDialog = 0;
    Recorder recorder;
    // The first step looks at the owner while the dialog is up. The second pumps messages itself
    // until three ticks have arrived, and stops early if the dialog is destroyed, so it cannot
    // wait for a window that is gone.
    const int result = Run(kForm, recorder.handler(),
                           {
                               [&](HWND dialog) {
                                   enabledInside = IsWindowEnabled(owner);
                                   ownerOfDialog = GetParent(dialog);
                               },
                               [&](HWND dialog) {
                                   // The owner's timer keeps ticking behind the dialog.
                                   PumpUntil([&] { return timerTicks >= 3 || !IsWindow(dialog); });
                                   EndDialog(dialog, 9);
                               },
                           },
                           owner);
    EXPECT_EQ(result, 9);
    EXPECT_FALSE(enabledInside);
    EXPECT_EQ(ownerOfDialog, owner);
    EXPECT_GE(timerTicks, 3);
    // The modal loop sends the owner WM_ENTERIDLE when it runs out of messages. How often that
    // happens depends on timing, so only a minimum is checked.
    EXPECT_GE(idleMessages, 1);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
    // The timer and the window go before the test returns, because the owner's handler refers to
    // counters on this stack frame.
    KillTimer(owner, 1);
    DestroyWindow(owner);
}

TEST_F(DialogBoxes, DestroyedDialogEndsTheLoop) {
    Recorder recorder;
    const HWND owner = MakeWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return -12345; });
    const int result = Run(kForm, recorder.handler(), {[](HWND dialog) { DestroyWindow(dialog); }}, owner);
    // No EndDialog was called, so no result was stored and the loop returns 0. The owner must be
    // enabled again on this path too, or it would stay dead to input.
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

TEST_F(DialogBoxes, CleanEndClosesTheDialogAndItsOwner) {
    Recorder recorder;
    const HWND owner = MakeWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return -12345; });
    HWND dialogSeen = 0;
    const int result = Run(kForm, recorder.handler(), {[&](HWND dialog) {
                               dialogSeen = dialog;
                               dw::user::RequestCleanEnd();  // as SIGTERM does
                           }},
                           owner);
    EXPECT_EQ(result, 0);
    // The handles are only checked with IsWindow. Unlike the tests above, this one does not
    // destroy the owner, since the clean end has to have done so already.
    EXPECT_FALSE(IsWindow(dialogSeen));
    EXPECT_FALSE(IsWindow(owner));
}

TEST_F(DialogBoxes, MissingTemplateOrProcedureFails) {
    // The unary plus turns the captureless lambda into a plain function pointer, which the
    // reinterpret_cast needs. DialogBox is called directly because Run would always supply a valid
    // procedure.
    const FARPROC proc =
        MakeProcInstance(reinterpret_cast<PROC>(+[](HWND, UINT, WPARAM, LPARAM) -> BOOL { return FALSE; }), instance());
    // Template 999 was never added, while the next call has a good template but no procedure. Both
    // must give -1, which differs from the 0 of a dialog destroyed without a result.
    EXPECT_EQ(DialogBox(instance(), MAKEINTRESOURCE(999), 0, proc), -1);
    EXPECT_EQ(DialogBox(instance(), MAKEINTRESOURCE(kForm), 0, 0), -1);
    FreeProcInstance(proc);
}

// The edit of the hook test records the keys that reach it.
FARPROC editProc;
std::vector<WPARAM> editKeys;
// This replaces the edit's window procedure for the test. It passes every message on to the one
// saved in editProc, so the edit keeps working while its keys are noted.
LRESULT RecordingEdit(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN) editKeys.push_back(wParam);
    return CallWindowProc(reinterpret_cast<WNDPROC>(FarProcPointer(editProc)), hwnd, message, wParam, lParam);
}

// The message filter hook sees the dialog's messages with MSGF_DIALOGBOX; here it turns F1
// into a message to the dialog and swallows the key, as a help hook does.
FARPROC nextHook;
std::vector<std::pair<int, UINT>> hookCalls;
LRESULT TestHook(int code, WPARAM wParam, LPARAM lParam) {
    // The hook gets its MSG as a 16:16 far pointer packed in lParam, which must be translated
    // before it can be read.
    const MSG* msg = static_cast<const MSG*>(FarPointer(static_cast<DWORD>(lParam)));
    if (code == MSGF_DIALOGBOX && msg) {
        hookCalls.emplace_back(code, msg->message);
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
            // The key is addressed to the focused edit, so its parent is the dialog. The message
            // is posted, not sent, so the dialog ends itself from its own loop after the hook has
            // returned.
            PostMessage(GetParent(msg->hwnd), WM_USER + 77, 0, 0);
            return 1;
        }
    }
    // Whatever the hook does not swallow goes along the chain through nextHook, so F2 reaches the
    // edit.
    return DefHookProc(code, wParam, lParam, &nextHook);
}

TEST_F(DialogBoxes, FilterHookSeesDialogMessagesAndSwallowsF1) {
    hookCalls.clear();
    const FARPROC hook = MakeProcInstance(reinterpret_cast<PROC>(TestHook), instance());
    nextHook = SetWindowsHook(WH_MSGFILTER, hook);
    editKeys.clear();
    const FARPROC recording = MakeProcInstance(reinterpret_cast<PROC>(RecordingEdit), instance());
    bool gotHelp = false;
    const int result = Run(kForm,
                           [&](HWND dialog, UINT message, WPARAM, LPARAM) -> BOOL {
                               if (message == WM_USER + 77) {
                                   gotHelp = true;
                                   EndDialog(dialog, 77);
                                   return TRUE;
                               }
                               if (message == WM_INITDIALOG) {
                                   // The edit exists by the time WM_INITDIALOG arrives, so its
                                   // procedure can be swapped here, before any step presses a key.
                                   // SetWindowLong returns the old procedure, which RecordingEdit
                                   // needs for every message.
                                   editProc = static_cast<FARPROC>(SetWindowLong(GetDlgItem(dialog, kName), GWL_WNDPROC,
                                                                                 static_cast<LONG>(recording)));
                                   return TRUE;
                               }
                               return FALSE;
                           },
                           {[](HWND) { Key(VK_F2); }, [](HWND) { Key(VK_F1); }});
    // The hook is removed before its procedure instance is freed; otherwise the system could call
    // a freed entry for a later message.
    UnhookWindowsHook(WH_MSGFILTER, hook);
    FreeProcInstance(hook);
    FreeProcInstance(recording);
    EXPECT_EQ(result, 77);
    EXPECT_TRUE(gotHelp);
    EXPECT_EQ(editKeys, std::vector<WPARAM>{VK_F2}) << "F1 never reaches the focused edit";
    bool sawF1 = false;
    for (const auto& [code, message] : hookCalls) {
        EXPECT_EQ(code, MSGF_DIALOGBOX);
        if (message == WM_KEYDOWN) sawF1 = true;
    }
    EXPECT_TRUE(sawF1);
}

}  // namespace
}  // namespace dialogs_test
