// Windows Help on a help file of the Windows directory, and the 3-D controls kit.
#include <fstream>

#include "platform/ctl3d/kit.h"
#include "dialog_fixture.h"
#include "platform/help/help_window.h"
#include "platform/kernel/data_directory.h"

namespace dialogs_test {
namespace {

// The zeroed buffer makes a window without a title give an empty string. A title longer than 127
// characters would come back cut, as the last byte is kept for the terminator.
std::string WindowTitle(HWND hwnd) {
    char title[128] = {};
    GetWindowText(hwnd, title, sizeof title);
    return title;
}

class Help : public DialogTest {
protected:
    // The stream is a temporary, so the text is flushed and the file closed when the statement
    // ends, before a test calls WinHelp. Writing the same name again replaces the old content.
    void WriteHelpFile(const std::string& name, const std::string& text) {
        std::ofstream(windowsDirectory() + "/" + name) << text;
    }
};

TEST_F(Help, ContextOpensTheTopicAndQuitClosesIt) {
    // The name is written in capitals here and asked for in lower case below. Topic 9000 comes
    // second, so opening it cannot succeed merely by showing the first topic.
    WriteHelpFile("CONTROL.HLP", "title=Control Panel Help\n[context 100]\nIndex\n[context 9000]\nPassword\nText.\n");
    EXPECT_EQ(WinHelp(0, "control.hlp", HELP_CONTEXT, 9000), TRUE) << "found ignoring case";
    const HWND window = dw::help::HelpWindow();
    ASSERT_NE(window, 0);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(WindowTitle(window), "Control Panel Help");
    EXPECT_EQ(GetParent(window), 0) << "help is a window of its own";
    EXPECT_EQ(WinHelp(0, "control.hlp", HELP_INDEX, 0), TRUE);
    EXPECT_EQ(dw::help::HelpWindow(), window) << "the open window shows the new topic";
    EXPECT_EQ(WinHelp(0, "control.hlp", HELP_QUIT, 0), TRUE);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(dw::help::HelpWindow(), 0);
}

TEST_F(Help, MissingFileOrTopicFails) {
    // No help file has been written yet, so this fails for the file. The same call two lines
    // further down fails for the topic, because the file then holds context 1 alone.
    EXPECT_EQ(WinHelp(0, "control.hlp", HELP_CONTEXT, 9000), FALSE);
    WriteHelpFile("control.hlp", "[context 1]\nOnly topic\n");
    EXPECT_EQ(WinHelp(0, "control.hlp", HELP_CONTEXT, 9000), FALSE);
    EXPECT_EQ(dw::help::HelpWindow(), 0);
    // An empty file has no topic, so the index has nothing to show and the call fails although the
    // file exists.
    WriteHelpFile("empty.hlp", "");
    EXPECT_EQ(WinHelp(0, "empty.hlp", HELP_INDEX, 0), FALSE);
    EXPECT_EQ(WinHelp(0, nullptr, HELP_CONTEXT, 1), FALSE);
    EXPECT_EQ(WinHelp(0, "control.hlp", HELP_CONTEXT, 1), TRUE);
    EXPECT_EQ(WindowTitle(dw::help::HelpWindow()), "CONTROL.HLP") << "without a title, the file's name";
    // The file exists and a help window is open at this point, so the failure comes from the
    // unknown command alone.
    EXPECT_EQ(WinHelp(0, "control.hlp", 0x7777, 0), FALSE);
}

// An installed program has no help file in a new Windows directory: WinHelp finds the one
// installed with it, and a copy in the Windows directory still comes first.
TEST_F(Help, FileMissingFromTheWindowsDirectoryComesFromTheProgramsData) {
    // The directory lies below the Windows directory, but its copy is not found by joining that
    // directory and the file name. Only the data directory set below leads to it.
    const std::string data = windowsDirectory() + "/share";
    std::filesystem::create_directory(data);
    dw::kernel::SetDataDirectory(data);
    std::ofstream(data + "/control.hlp") << "title=Installed Help\n[context 9000]\nPassword\n";
    EXPECT_EQ(WinHelp(0, "control.hlp", HELP_CONTEXT, 9000), TRUE);
    EXPECT_EQ(WindowTitle(dw::help::HelpWindow()), "Installed Help");
    // The help window is already open with the installed file's title. The changed title shows
    // that the second call searched again instead of keeping the file it had found before.
    WriteHelpFile("control.hlp", "title=Own Help\n[context 9000]\nPassword\n");
    EXPECT_EQ(WinHelp(0, "CONTROL.HLP", HELP_CONTEXT, 9000), TRUE);
    EXPECT_EQ(WindowTitle(dw::help::HelpWindow()), "Own Help");
    // Both searched directories hold a control.hlp by now, so success here would mean that the
    // directory in the name had been dropped.
    EXPECT_EQ(WinHelp(0, (windowsDirectory() + "/elsewhere/control.hlp").c_str(), HELP_CONTEXT, 9000), FALSE)
        << "a name with a directory is looked for there only";
    dw::kernel::SetDataDirectory("");
}

constexpr uint16_t kCheckDialog = 300;

class Ctl3d : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        Template t;
        // The fields of an item are x, y, width, height, id, style, class and text; positions and
        // sizes are in dialog units.
        t.items = {{4, 4, 80, 12, 505, kChild | WS_TABSTOP | BS_CHECKBOX, "BUTTON", "&Enable sounds"},
                   {4, 20, 80, 12, 501, kEdit, "EDIT", ""},
                   {100, 60, 40, 14, IDOK, kDefButton, "BUTTON", "OK"}};
        AddDialog(kCheckDialog, t);
    }
    // A failed ASSERT leaves a test early, possibly while still registered, so the kit is
    // unregistered here too. The result is ignored because a test may have unregistered already or
    // never registered at all.
    void TearDown() override {
        Ctl3dUnregister(instance());
        DialogTest::TearDown();
    }

    // Whether a dialog of this task has the 3-D look, and the colour its face is painted.
    struct Look {
        bool threeD = false;
        COLORREF face = 0;
    };
    Look RunDialog() {
        Look look;
        // The procedure handles WM_INITDIALOG alone. The step holds look by reference and ends the
        // dialog itself; without its EndDialog, Run would not come back to return the result.
        Run(kCheckDialog, [](HWND, UINT message, WPARAM, LPARAM) -> BOOL { return message == WM_INITDIALOG; },
            {[&](HWND dialog) {
                look.threeD = dw::ctl3d::IsThreeD(dialog);
                const HDC dc = GetDC(dialog);
                RECT client;
                GetClientRect(dialog, &client);
                // SendMessage returns after the background has been painted into this DC, so the
                // pixel read next shows the face colour and not what was there before.
                SendMessage(dialog, WM_ERASEBKGND, dc, 0);
                // The right and bottom of a RECT lie just outside it, so subtracting 2 gives the
                // last pixel but one in each direction.
                look.face = GetPixel(dc, client.right - 2, client.bottom - 2);
                ReleaseDC(dialog, dc);
                EndDialog(dialog, 0);
            }});
        return look;
    }
};

TEST_F(Ctl3d, RegisteredWithAutoSubclassDialogsGetTheGreyFace) {
    // Ctl3dRegister needs this bitmap among the program's resources; the next test shows it
    // declining without one.
    AddBitmap(26567, GreyBitmap(70, 39));
    EXPECT_FALSE(Ctl3dEnabled());
    EXPECT_FALSE(Ctl3dAutoSubclass(instance())) << "only after registration";
    const Look plain = RunDialog();
    EXPECT_FALSE(plain.threeD);
    EXPECT_EQ(plain.face, RGB(255, 255, 255)) << "plain dialogs are white";

    ASSERT_TRUE(Ctl3dRegister(instance()));
    EXPECT_TRUE(Ctl3dEnabled());
    // Registering and subclassing are separate steps: a dialog gets the 3-D look only once
    // Ctl3dAutoSubclass has succeeded as well.
    EXPECT_FALSE(RunDialog().threeD) << "registered but not subclassing yet";
    EXPECT_TRUE(Ctl3dAutoSubclass(instance()));
    const Look threeD = RunDialog();
    EXPECT_TRUE(threeD.threeD);
    EXPECT_EQ(threeD.face, RGB(192, 192, 192));

    EXPECT_TRUE(Ctl3dUnregister(instance()));
    EXPECT_FALSE(Ctl3dUnregister(instance()));
    EXPECT_FALSE(Ctl3dEnabled());
    EXPECT_FALSE(RunDialog().threeD) << "dialogs after unregistering are plain again";
}

TEST_F(Ctl3d, DeclinesWithoutItsPictureOrColours) {
    EXPECT_FALSE(Ctl3dRegister(instance())) << "no bitmap 26567 in this program";
    EXPECT_FALSE(Ctl3dEnabled());
    EXPECT_FALSE(RunDialog().threeD);
    EXPECT_FALSE(Ctl3dRegister(0));
    EXPECT_FALSE(dw::ctl3d::EnoughColors(1, 1));
    // Three falls short and four is enough, whichever of the two arguments carries it: 1 and 4
    // pass just as 4 and 1 do.
    EXPECT_FALSE(dw::ctl3d::EnoughColors(1, 3));
    EXPECT_TRUE(dw::ctl3d::EnoughColors(1, 4));
    EXPECT_TRUE(dw::ctl3d::EnoughColors(4, 1));
    EXPECT_TRUE(dw::ctl3d::EnoughColors(32, 1));
}

}  // namespace
}  // namespace dialogs_test
