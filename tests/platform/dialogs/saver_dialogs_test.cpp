// The saver's own dialogs (its templates and dialog procedures) on this dialog manager: the
// setup path with the 3-D kit, nested dialogs, the F1 hook and help; the saver path's plain
// password prompt.
#include <fstream>

#include "tests/support/saver_platform_test.h"
#include "platform/ctl3d/kit.h"
#include "dialog_fixture.h"
#include "platform/help/help_window.h"
#include "host/host.h"
#include "password/password.h"
#include "settings/settings.h"

namespace dialogs_test {
namespace {

// Drives modal dialogs from inside their own message loops. A test hands over its steps before it
// makes the blocking call, the steps note what they see in local variables, and the expectations
// follow once the call has returned.
class SaverDialogs : public testsupport::SaverPlatformTest {
protected:
    // Runs `steps` one per idle spell of whichever dialog is innermost.
    void Script(std::vector<std::function<void(HWND)>> steps) {
        steps_ = std::move(steps);
        next_ = 0;
        // The index moves on before the step is called, so a step that leads to a nested dialog is
        // not run a second time there. Idle spells after the last step do nothing. The action
        // keeps a pointer to this fixture.
        dwtest::SetDialogIdleAction([this](HWND dialog) {
            if (next_ < steps_.size()) steps_[next_++](dialog);
        });
    }
    std::vector<std::function<void(HWND)>> steps_;
    size_t next_ = 0;
};

std::string Caption(HWND hwnd) {
    char text[64] = {};
    GetWindowText(hwnd, text, sizeof text);
    return text;
}

TEST_F(SaverDialogs, SetupWithThreeDControlsNestedChangePasswordAndHelpOnF1) {
    // The help title expected below comes from the saver's own help file, which must be in place
    // before F1 is pressed.
    std::filesystem::copy_file(std::string(DW_SOURCE_DIR) + "/saver/resources/control.hlp",
                               windowsDirectory() + "/control.hlp");
    bool setupThreeD = false;
    bool changeThreeD = false;
    std::string changeCaptionSeen;
    bool setupDisabledMeanwhile = false;
    std::string helpTitle;
    bool helpGoneAfterCancel = false;
    std::string setupCaption;
    // The steps alternate between two dialogs: the first sees the setup dialog and clicks its
    // control 101, the second and third see Change Password, and the last sees setup again after
    // the nested dialog has closed.
    Script({
        [&](HWND setup) {
            setupCaption = Caption(setup);
            setupThreeD = dw::ctl3d::IsThreeD(setup);
            RECT r;
            GetClientRect(GetDlgItem(setup, 101), &r);
            {
                POINT p{static_cast<int16_t>(r.right / 2), static_cast<int16_t>(r.bottom / 2)};
                // The centre is worked out in the control's client coordinates and has to become a
                // screen position before the mouse is moved there.
                ClientToScreen(GetDlgItem(setup, 101), &p);
                dwtest::MoveMouse(p.x, p.y);
                dwtest::PressButton(0, true);
                dwtest::PressButton(0, false);
            }
        },
        [&](HWND change) {
            changeCaptionSeen = Caption(change);
            changeThreeD = dw::ctl3d::IsThreeD(change);
            // A modal dialog disables its owner while it is up, so the setup dialog must refuse
            // input at this moment.
            setupDisabledMeanwhile = !IsWindowEnabled(GetParent(change));
            dwtest::PressKey(VK_F1, true);
            dwtest::PressKey(VK_F1, false);
        },
        [&](HWND change) {
            // The F1 press was queued in the step before; by this idle spell the dialog has
            // handled it and the help window exists.
            helpTitle = Caption(dw::help::HelpWindow());
            // Help is a window of its own and may have become the active one. Change Password is
            // activated first so that Escape reaches it.
            SetActiveWindow(change);
            dwtest::PressKey(VK_ESCAPE, true);
            dwtest::PressKey(VK_ESCAPE, false);
        },
        [&](HWND) {
            helpGoneAfterCancel = dw::help::HelpWindow() == 0;
            // This Escape ends the setup dialog, which lets WinMain return.
            dwtest::PressKey(VK_ESCAPE, true);
            dwtest::PressKey(VK_ESCAPE, false);
        },
    });
    // WinMain takes a writable string, so a literal cannot be passed directly.
    char commandLine[] = "/c";
    EXPECT_EQ(WinMain(instance(), 0, commandLine, SW_SHOWNORMAL), 1);
    // A step that was never reached would leave its variables at their starting values, so this
    // count helps to tell a stalled script from a wrong result.
    EXPECT_EQ(next_, 4u) << "every step ran";
    EXPECT_EQ(setupCaption, "Driftwhorl Setup");
    EXPECT_TRUE(setupThreeD);
    EXPECT_EQ(changeCaptionSeen, "Change Password");
    EXPECT_TRUE(changeThreeD);
    EXPECT_TRUE(setupDisabledMeanwhile);
    EXPECT_EQ(helpTitle, "Control Panel Help");
    EXPECT_TRUE(helpGoneAfterCancel) << "cancelling Change Password quits the help it started";
    EXPECT_TRUE(dwtest::MessageBoxCalls().empty());
}

TEST_F(SaverDialogs, PlainPasswordPromptTakesTwentyCharactersAndIgnoresAltF4) {
    // This test calls VerifySaverPassword without going through WinMain, so it sets the instance
    // and loads the strings itself.
    hMainInstance = instance();
    LoadSaverStrings();
    // The stream replaces the whole file, so it has to come before the password is added to the
    // same file below.
    std::ofstream(windowsDirectory() + "/control.ini") << "[Screen Saver.Driftwhorl]\nPWProtected=1\n";
    char stored[PASSWORD_BUFFER_SIZE] = "OPEN SESAME";
    // The password is scrambled in place, so the buffer has the full password size and the profile
    // receives the scrambled form.
    ScramblePassword(stored);
    WritePrivateProfileString("ScreenSaver", "Password", stored, "control.ini");

    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = instance();
    wc.lpszClassName = "StandInSaver";
    RegisterClass(&wc);
    // The window standing in for the saver is topmost. A prompt that was not topmost too would be
    // hidden behind it.
    const HWND saver = CreateWindowEx(WS_EX_TOPMOST, "StandInSaver", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, 0, 0,
                                      instance(), nullptr);
    ASSERT_NE(saver, 0);
    // The value starts as true, opposite to what is expected, so a step that did not run cannot
    // pass for a plain dialog.
    bool threeD = true;
    bool topmost = false;
    std::string typed;
    bool stillUpAfterAltF4 = false;
    Script({
        [&](HWND prompt) {
            threeD = dw::ctl3d::IsThreeD(prompt);
            topmost = (GetWindowLong(prompt, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
            // These are 25 letters, a to y. The field takes 20, so the text read in the next step
            // ends at t.
            for (char c : std::string("abcdefghijklmnopqrstuvwxy")) dwtest::TypeChar(c);
        },
        [&](HWND prompt) {
            char text[64];
            GetDlgItemText(prompt, IDC_PASSWORD, text, sizeof text);
            typed = text;
            dwtest::PressKey(VK_MENU, true);
            dwtest::PressKey(VK_F4, true);
            dwtest::PressKey(VK_F4, false);
            dwtest::PressKey(VK_MENU, false);
        },
        [](HWND) {},
        [&](HWND prompt) {
            // The empty step before this one gives the prompt another idle spell in which to act
            // on Alt+F4, so a prompt that did close would be noticed here.
            stillUpAfterAltF4 = IsWindow(prompt) != 0;
            // The field is full with twenty letters and would take no more, so it is emptied
            // before the password is typed.
            SetDlgItemText(prompt, IDC_PASSWORD, "");
            // Small letters are accepted for a password stored in capitals; the final carriage
            // return confirms the prompt.
            for (char c : std::string("open sesame\r")) dwtest::TypeChar(c);
        },
    });
    EXPECT_TRUE(VerifySaverPassword(saver));
    EXPECT_FALSE(threeD) << "the saver path never turns the 3-D kit on";
    EXPECT_TRUE(topmost);
    EXPECT_EQ(typed, "abcdefghijklmnopqrst");
    EXPECT_TRUE(stillUpAfterAltF4);
    // The prompt disabled its owner while it was up and must have enabled it again on the way out.
    EXPECT_TRUE(IsWindowEnabled(saver));
    DestroyWindow(saver);
}

}  // namespace
}  // namespace dialogs_test
