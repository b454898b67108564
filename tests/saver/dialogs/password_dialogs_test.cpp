// The password prompt, the incorrect-password box and the Change Password dialog, run as the
// saver runs them (its templates and dialog procedures) and driven from their idle spells.
#include "platform/help/help_window.h"
#include "saver_dialog_fixture.h"

namespace saver_dialogs {
namespace {

// Runs the saver's password dialogs modally over a plain full-screen window and checks their
// results, their controls and what they leave in control.ini. A test hands Script() its steps
// first and then starts a dialog; the steps run one after another in the idle spells of whichever
// dialog is up, so input queued by one step has taken effect by the next. The values a step
// records are checked after the dialog has returned. The table tests rebuild control.ini for each
// case, since the stored password and the protection setting are shared through that file.
class PasswordDialogTest : public SaverDialogTest {
protected:
    void SetUp() override {
        SaverDialogTest::SetUp();
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.hInstance = hMainInstance;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = "PlainSaver";
        // The result is not checked here, because without the class CreateWindowEx would fail and
        // the check on the window would report it.
        RegisterClass(&wc);
        owner_ = CreateWindowEx(WS_EX_TOPMOST, "PlainSaver", "", WS_POPUP | WS_VISIBLE, 0, 0, kScreenWidth,
                                kScreenHeight, 0, 0, hMainInstance, nullptr);
        ASSERT_NE(owner_, 0);
    }
    // Returns TRUE when OK was accepted and FALSE when the dialog was cancelled. The call is
    // modal, so the script has to be in place before it.
    int RunChangePassword() { return RunDialog(MAKEINTRESOURCE(CHANGE_PASSWORD_DIALOG), DLGCHANGEPASSWORD, owner_); }
    static WORD DefaultId(HWND dialog) {
        const LRESULT answer = SendMessage(dialog, DM_GETDEFID, 0, 0);
        // The high word says whether there is a default button at all, and only then does the low
        // word hold its id. With none the result is 0.
        return HIWORD(answer) == DC_HASDEFID ? LOWORD(answer) : 0;
    }
    static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
    // The high word and the last argument are 0, which is how a click on a button reports itself,
    // though without a control handle. It is handled before the call returns and reaches the
    // dialog even if the button is grey, unlike ClickCentre(), which goes through the mouse.
    static void Command(HWND dialog, int id) { SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), 0); }

    HWND owner_ = 0;
};

// ---- the prompt ---------------------------------------------------------------------------

struct PromptCase {
    const char* name;
    const char* stored;  // nullptr: no password stored
    const char* typed;
    bool cancel;  // Cancel instead of OK
    BOOL result;
    // Whether a second dialog is expected over the prompt, which also sets how many script steps
    // have to run.
    bool incorrectBox;
};

TEST_F(PasswordDialogTest, PromptAcceptsOnlyTheRightEntryAndReportsAWrongOne) {
    // Case does not matter but every character does: Tiger Lil is refused although it is the start
    // of the stored password. With nothing stored, an empty entry counts as the right one.
    const std::vector<PromptCase> cases = {
        {"right password in another case", "Tiger Lily", "tIGER lILY", false, TRUE, false},
        {"wrong password", "Tiger Lily", "Tiger Lil", false, FALSE, true},
        {"empty entry with a password stored", "Tiger Lily", "", false, FALSE, true},
        {"right password, but Cancel", "Tiger Lily", "tiger lily", true, FALSE, false},
        {"nothing stored: only an empty entry", nullptr, "", false, TRUE, false},
        {"nothing stored: any text is refused", nullptr, "x", false, FALSE, true},
    };
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting without the file makes sure that a case with nothing stored does not find the
        // password of the case before it.
        std::filesystem::remove(Path("control.ini"));
        SetProtection(1);
        if (c.stored) StorePassword(c.stored);
        // Taken after the setup is written, so that a later difference can come only from the
        // prompt.
        const std::string before = ReadFile("control.ini");

        HWND prompt = 0;
        std::string promptCaption;
        bool centred = false;
        bool boxSeen = false;
        bool boxFlagged = false;
        bool promptUnderBox = false;
        std::string boxCaption;
        std::string boxText;
        Script({
            [&](HWND dialog) {
                prompt = dialog;
                promptCaption = Text(dialog);
                RECT r;
                GetWindowRect(dialog, &r);
                // Half the size is subtracted from half the screen, each rounded by itself. On a
                // screen 640 wide a prompt 201 wide starts at 320-100=220, whereas halving the
                // difference of 439 would give 219.
                centred = r.left == kScreenWidth / 2 + (r.left - r.right) / 2 &&
                          r.top == kScreenHeight / 2 + (r.top - r.bottom) / 2;
                Type(c.typed);
                if (c.cancel) ClickCentre(GetDlgItem(dialog, IDCANCEL));
                else ClickCentre(GetDlgItem(dialog, IDOK));
            },
            [&](HWND dialog) {
                // It has to be another window than the prompt and have no password field, so a
                // prompt that merely stayed open does not pass for the box.
                boxSeen = dialog != prompt && GetDlgItem(dialog, IDC_PASSWORD) == 0;
                boxFlagged = invalidBoxShown != FALSE;
                promptUnderBox = IsWindow(prompt) && IsWindowVisible(prompt);
                boxCaption = Text(dialog);
                // The box's one text: the static that is neither the icon nor the button.
                for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                    if (GetDlgCtrlID(child) != IDOK && GetDlgCtrlID(child) != IDC_DIALOG_ICON) boxText = Text(child);
                Key(VK_RETURN);
            },
        });
        const BOOL result = VerifySaverPassword(owner_);
        EXPECT_EQ(result, c.result);
        EXPECT_FALSE(Stuck());
        EXPECT_EQ(promptCaption, "Driftwhorl");
        EXPECT_TRUE(centred);
        // An unexpected box would use up the second step, and a missing one would leave it unused.
        EXPECT_EQ(StepsRun(), c.incorrectBox ? 2u : 1u);
        if (c.incorrectBox) {
            EXPECT_TRUE(boxSeen);
            EXPECT_TRUE(boxFlagged) << "invalidBoxShown is set while the box is up";
            EXPECT_TRUE(promptUnderBox) << "the box comes over the prompt before the prompt ends";
            EXPECT_EQ(boxCaption, "Driftwhorl");
            EXPECT_EQ(boxText, "Incorrect password;\n\nCheck your screen saver password and try again.");
        }
        EXPECT_FALSE(invalidBoxShown);
        EXPECT_FALSE(IsWindow(prompt));
        EXPECT_EQ(ReadFile("control.ini"), before) << "the prompt writes nothing";
        // The incorrect-password box is a dialog of the saver, so it must not appear among the
        // recorded message boxes.
        EXPECT_TRUE(dwtest::MessageBoxCalls().empty());
    }
}

// ---- Change Password: the state of its controls --------------------------------------------

TEST_F(PasswordDialogTest, WithoutAStoredPasswordOkIsGreyAndCancelTheDefaultUntilNewHoldsText) {
    struct State {
        bool ok, old, oldLabel, focusOnNew;
        WORD defId;
    };
    std::vector<State> states;
    auto record = [&](HWND dialog) {
        // Recorded at the start of each step, before that step's own key: the first state is the
        // fresh dialog, the second follows the typed letter and the third follows its removal.
        states.push_back({Enabled(dialog, IDOK), Enabled(dialog, IDC_OLD_PASSWORD), Enabled(dialog, IDC_OLD_LABEL),
                          GetFocus() == GetDlgItem(dialog, IDC_NEW_PASSWORD), DefaultId(dialog)});
    };
    Script({
        [&](HWND dialog) { record(dialog), Type("a"); }, [&](HWND dialog) { record(dialog), Key(VK_BACK); },
        [&](HWND dialog) { record(dialog), Key(VK_RETURN); },  // Enter on an empty New Password: Cancel
    });
    EXPECT_EQ(RunChangePassword(), FALSE);
    ASSERT_EQ(states.size(), 3u);
    EXPECT_FALSE(states[0].ok);
    EXPECT_FALSE(states[0].old);
    EXPECT_FALSE(states[0].oldLabel);
    EXPECT_TRUE(states[0].focusOnNew);
    // While New Password is empty Enter means Cancel, which is why the last step's Enter ends the
    // dialog with FALSE.
    EXPECT_EQ(states[0].defId, IDCANCEL);
    EXPECT_TRUE(states[1].ok);
    EXPECT_EQ(states[1].defId, IDOK);
    EXPECT_FALSE(states[2].ok);
    EXPECT_EQ(states[2].defId, IDCANCEL);
    // This marks a missing entry, as opposed to the empty string read back after a password has
    // been removed.
    EXPECT_EQ(StoredPassword(), "<none>") << "cancelling writes nothing";
    EXPECT_TRUE(dwtest::MessageBoxCalls().empty());
}

TEST_F(PasswordDialogTest, WithAStoredPasswordNewAndRetypeWaitForTheOldOne) {
    StorePassword("tiger");
    struct State {
        bool ok, newEdit, newLabel, retype, retypeLabel, focusOnOld;
    };
    std::vector<State> states;
    auto record = [&](HWND dialog) {
        // OK is recorded along with the fields because it does not follow them: it is available
        // from the start, while New and Retype with their labels change with the text in Old.
        states.push_back({Enabled(dialog, IDOK), Enabled(dialog, IDC_NEW_PASSWORD), Enabled(dialog, IDC_NEW_LABEL),
                          Enabled(dialog, IDC_RETYPE_PASSWORD), Enabled(dialog, IDC_RETYPE_LABEL),
                          GetFocus() == GetDlgItem(dialog, IDC_OLD_PASSWORD)});
    };
    Script({
        [&](HWND dialog) { record(dialog), Type("t"); },
        [&](HWND dialog) { record(dialog), Key(VK_BACK); },
        [&](HWND dialog) { record(dialog), Key(VK_ESCAPE); },
    });
    EXPECT_EQ(RunChangePassword(), FALSE);
    ASSERT_EQ(states.size(), 3u);
    EXPECT_TRUE(states[0].ok);
    EXPECT_TRUE(states[0].focusOnOld);
    for (bool on : {states[0].newEdit, states[0].newLabel, states[0].retype, states[0].retypeLabel}) EXPECT_FALSE(on);
    for (bool on : {states[1].newEdit, states[1].newLabel, states[1].retype, states[1].retypeLabel}) EXPECT_TRUE(on);
    for (bool on : {states[2].newEdit, states[2].newLabel, states[2].retype, states[2].retypeLabel}) EXPECT_FALSE(on);
    EXPECT_TRUE(states[2].ok) << "OK stays available";
    // The file holds the scrambled form, so the comparison is made with that and not with the
    // typed text.
    EXPECT_EQ(StoredPassword(), Scrambled("tiger"));
}

// ---- Change Password: OK -------------------------------------------------------------------

struct ChangeCase {
    const char* name;
    const char* stored;  // nullptr: none
    const char* oldText;
    const char* newText;
    const char* retypeText;
    int messageId;            // 0: accepted; else the box's string
    // Case is dropped by the scrambling, so SECRET stands for an entry typed as Secret. An empty
    // string means that the password was removed.
    const char* storedAfter;  // typed form of the stored password after (nullptr: unchanged)
    // When refused: what the three fields hold afterwards, and which field has the focus.
    const char* oldAfter = "";
    int focusAfter = 0;
};

TEST_F(PasswordDialogTest, ChangePasswordAcceptsOrRefusesOnOk) {
    // The old password is checked first and, if wrong, is emptied along with the new ones. A
    // mismatch after a right old password keeps Old, so tiger is still there and only the new
    // password has to be typed again.
    const std::vector<ChangeCase> cases = {
        {"first password; retype differs only in case", nullptr, "", "Secret", "sECRET", 0, "SECRET"},
        {"new and retype differ", nullptr, "", "abc", "abd", IDS_MISMATCH_MESSAGE, nullptr, "", IDC_NEW_PASSWORD},
        {"wrong old password", "tiger", "lion", "puma", "puma", IDS_WRONG_OLD_MESSAGE, nullptr, "", IDC_OLD_PASSWORD},
        {"right old, new and retype differ", "tiger", "tiger", "puma", "pumas", IDS_MISMATCH_MESSAGE, nullptr, "tiger",
         IDC_NEW_PASSWORD},
        {"right old in another case replaces it", "tiger", "TiGeR", "Puma", "PUMA", 0, "puma"},
        {"right old with empty new and retype removes it", "tiger", "tiger", "", "", 0, ""},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Path("control.ini"));
        if (c.stored) StorePassword(c.stored);
        // Read after the setup and compared after a refusal, which must leave the entry as it was.
        const std::string storedBefore = StoredPassword();
        dwtest::ClearMessageBoxCalls();
        // The question marks are values that no case expects, so a second step that never ran
        // shows up as a failure.
        std::string oldAfter = "?", newAfter = "?", retypeAfter = "?";
        bool focusRight = false;
        bool newGreyAfterWrongOld = false;
        Script({
            [&](HWND dialog) {
                // Without a stored password the Old field is grey and is left alone. OK is then
                // available only because New receives text before the click.
                if (c.stored) SetDlgItemText(dialog, IDC_OLD_PASSWORD, c.oldText);
                SetDlgItemText(dialog, IDC_NEW_PASSWORD, c.newText);
                SetDlgItemText(dialog, IDC_RETYPE_PASSWORD, c.retypeText);
                ClickCentre(GetDlgItem(dialog, IDOK));
            },
            [&](HWND dialog) {
                // This step runs only if the dialog is still up after OK. The message box is
                // recorded and takes no step of its own.
                oldAfter = ItemText(dialog, IDC_OLD_PASSWORD);
                newAfter = ItemText(dialog, IDC_NEW_PASSWORD);
                retypeAfter = ItemText(dialog, IDC_RETYPE_PASSWORD);
                focusRight = GetFocus() == GetDlgItem(dialog, c.focusAfter);
                newGreyAfterWrongOld = !Enabled(dialog, IDC_NEW_PASSWORD) && !Enabled(dialog, IDC_RETYPE_PASSWORD);
                // A refused dialog stays open, so it has to be cancelled for the modal call to
                // return.
                Command(dialog, IDCANCEL);
            },
        });
        const int result = RunChangePassword();
        EXPECT_FALSE(Stuck());
        const auto boxes = dwtest::MessageBoxCalls();
        if (c.messageId == 0) {
            EXPECT_EQ(result, TRUE);
            EXPECT_EQ(StepsRun(), 1u);
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(StoredPassword(), Scrambled(c.storedAfter));
            // The remaining checks concern refusals and would fail for an accepted change.
            continue;
        }
        EXPECT_EQ(result, FALSE) << "the dialog stays until cancelled";
        EXPECT_EQ(StepsRun(), 2u);
        EXPECT_EQ(StoredPassword(), storedBefore);
        ASSERT_EQ(boxes.size(), 1u);
        char expected[256] = {};
        // The expected text comes from the same string resource, so rewording the message does not
        // break the test.
        LoadString(hMainInstance, static_cast<UINT>(c.messageId), expected, sizeof expected);
        EXPECT_EQ(boxes[0].text, expected);
        EXPECT_EQ(boxes[0].caption, "Change Password");
        EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONSTOP));
        EXPECT_EQ(oldAfter, c.oldAfter);
        EXPECT_EQ(newAfter, "");
        EXPECT_EQ(retypeAfter, "");
        EXPECT_TRUE(focusRight);
        if (c.messageId == IDS_WRONG_OLD_MESSAGE) {
            EXPECT_TRUE(newGreyAfterWrongOld) << "emptying Old greys them again";
        }
    }
}

// ---- a password through the profile and back ----------------------------------------------

struct RoundTripCase {
    const char* password;
    bool quoteFirst;  // whether the scrambled form begins with a double quote
    bool quoteLast;   // ... and whether it ends with one
};

// The profile reader drops one pair of enclosing quotes, and some scrambled forms begin and end
// with one. Every password set by Change Password must read back as set, be accepted by the
// prompt, and be accepted again as the old password.
TEST_F(PasswordDialogTest, EveryPasswordSetIsAcceptedOnTheNextRun) {
    // The forms with quotes at both ends are the ones the reader shortens. Those with a quote at
    // one end only, and the one with none, must come through just as they are.
    const std::vector<RoundTripCase> cases = {
        {"Tiger Lily", false, false}, {"AA2", true, true},   {"SS ", true, true},
        {"AB2", true, false},         {" A3", true, false},  {"A1", false, true},
        {" BC", false, true},         {" ZV ", true, false}, {"P ", false, true},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(std::string("[") + c.password + "]");
        const std::string scrambled = Scrambled(c.password);
        // These two checks guard the table itself: if the scrambling changed, the cases might no
        // longer contain the quotes they are meant to cover.
        ASSERT_EQ(scrambled.front() == '"', c.quoteFirst) << scrambled;
        ASSERT_EQ(scrambled.back() == '"', c.quoteLast) << scrambled;
        std::filesystem::remove(Path("control.ini"));
        SetProtection(1);

        Script({[&](HWND dialog) {
            SetDlgItemText(dialog, IDC_NEW_PASSWORD, c.password);
            SetDlgItemText(dialog, IDC_RETYPE_PASSWORD, c.password);
            Command(dialog, IDOK);
        }});
        ASSERT_EQ(RunChangePassword(), TRUE);
        // For AA2 the scrambled form is the letter c between two quotes. Written bare it would
        // read back as c alone, so this comparison fails unless the writing side keeps the quotes.
        EXPECT_EQ(StoredPassword(), scrambled) << ReadFile("control.ini");

        Script({[&](HWND dialog) {
            SetDlgItemText(dialog, IDC_PASSWORD, c.password);
            Command(dialog, IDOK);
        }});
        EXPECT_EQ(VerifySaverPassword(owner_), TRUE) << "the prompt accepts the password just set";

        // The same password as the old one removes it.
        Script({[&](HWND dialog) {
            // New and Retype are left empty, which turns an accepted old password into a removal.
            SetDlgItemText(dialog, IDC_OLD_PASSWORD, c.password);
            Command(dialog, IDOK);
        }});
        EXPECT_EQ(RunChangePassword(), TRUE);
        // Removal leaves an entry that reads as empty.
        EXPECT_EQ(StoredPassword(), "");
        EXPECT_TRUE(dwtest::MessageBoxCalls().empty());
    }
}

// A quoted form written bare, as an earlier saver wrote it, reads back without its quotes; its
// owner still gets in, and other entries are still refused.
TEST_F(PasswordDialogTest, AQuotedFormStoredBareIsStillAccepted) {
    const struct {
        const char* typed;
        BOOL result;
    } cases[] = {{"aa2", TRUE}, {"AA3", FALSE}, {"", FALSE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Written directly to the file, going round the saver's own writing, so that nothing
        // protects the quotes from the reader.
        WriteFile("control.ini", "[ScreenSaver]\nPassword=" + Scrambled("AA2") + "\n");
        SetProtection(1);
        // Checked after SetProtection(), which writes to the same file, so it also shows that the
        // bare entry survived that write. The quotes are gone and only the c is left.
        ASSERT_EQ(StoredPassword(), "c");
        Script({
            [&](HWND dialog) {
                SetDlgItemText(dialog, IDC_PASSWORD, c.typed);
                Command(dialog, IDOK);
            },
            [&](HWND) { Key(VK_RETURN); },
        });
        EXPECT_EQ(VerifySaverPassword(owner_), c.result);
        EXPECT_FALSE(Stuck());
    }
}

// ---- Change Password: help -----------------------------------------------------------------

TEST_F(PasswordDialogTest, HelpOpensContext9000AndQuitsOnCloseAfterASuccess) {
    // Writes a help file with a single topic, so the context number decides whether a request can
    // find anything.
    auto helpFile = [&](int context) {
        WriteFile("control.hlp", "title=Control Panel Help\n\n[context " + std::to_string(context) +
                                     "]\nScreen Saver Password\nA topic.\n");
    };
    auto openHelpElsewhere = [] { return WinHelp(0, "control.hlp", HELP_CONTEXT, 9000); };

    // First opening: no file, then a file without topic 9000, then one with it; Cancel.
    bool helpAfterMissing = true, helpAfterOther = true, helpAfterRight = false;
    Script({
        [&](HWND dialog) {
            Command(dialog, IDC_HELP);
            // Command() is handled at once, so the outcome can be read in the same step. The click
            // further down is only queued, which is why its outcome is read in the next step.
            helpAfterMissing = dw::help::HelpWindow() != 0;
            helpFile(9001);
            Command(dialog, IDC_HELP);
            helpAfterOther = dw::help::HelpWindow() != 0;
            helpFile(9000);
            ClickCentre(GetDlgItem(dialog, IDC_HELP));
        },
        [&](HWND dialog) {
            helpAfterRight = dw::help::HelpWindow() != 0;
            Command(dialog, IDCANCEL);
        },
    });
    // The script above has only been stored so far. Removing the file here, before the dialog
    // runs, makes its first request find none.
    std::filesystem::remove(Path("control.hlp"));
    EXPECT_EQ(RunChangePassword(), FALSE);
    EXPECT_FALSE(helpAfterMissing);
    EXPECT_FALSE(helpAfterOther) << "help asks for context 9000 and no other";
    EXPECT_TRUE(helpAfterRight);
    EXPECT_EQ(dw::help::HelpWindow(), 0) << "Cancel after a successful request quits help";
    const auto boxes = dwtest::MessageBoxCalls();
    // One box for each of the two failed requests and none for the one that succeeded.
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.text, helpFailedMessage);
        EXPECT_EQ(box.caption, "Driftwhorl");
        EXPECT_EQ(box.type, static_cast<UINT>(MB_OK));
    }
    // The compared part is 32 characters long, and what follows it in the message is left open.
    EXPECT_EQ(std::string(helpFailedMessage).substr(0, 32), "Not enough memory to start Help.");

    // A later opening, help not asked for in it: OK still quits the help that is open.
    ASSERT_TRUE(openHelpElsewhere());
    Script({[&](HWND dialog) {
        SetDlgItemText(dialog, IDC_NEW_PASSWORD, "lion");
        SetDlgItemText(dialog, IDC_RETYPE_PASSWORD, "lion");
        Command(dialog, IDOK);
    }});
    EXPECT_EQ(RunChangePassword(), TRUE);
    EXPECT_EQ(dw::help::HelpWindow(), 0) << "OK in a later opening quits help too";

    // A failed request ends that: closing no longer quits help.
    dwtest::ClearMessageBoxCalls();
    Script({[&](HWND dialog) {
        // The file is missing for the dialog's own request, which fails and wipes out the earlier
        // success. It is then put back so that help can be opened from elsewhere before Cancel.
        std::filesystem::remove(Path("control.hlp"));
        Command(dialog, IDC_HELP);
        helpFile(9000);
        openHelpElsewhere();
        Command(dialog, IDCANCEL);
    }});
    EXPECT_EQ(RunChangePassword(), FALSE);
    // The list was cleared before this run, so the one box belongs to the failed request.
    EXPECT_EQ(dwtest::MessageBoxCalls().size(), 1u);
    EXPECT_NE(dw::help::HelpWindow(), 0) << "after a failed request Cancel leaves help alone";
}

}  // namespace
}  // namespace saver_dialogs
