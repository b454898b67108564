// The program's entry through WinMain: the command line chooses saver or setup mode, with
// their exit values, and Pen Windows is registered around either mode where it is present.
// The workstation is not logged in, so saver mode ends at the box.
#include "saver_net_fixture.h"

namespace savernet {
namespace {

enum class Mode { Saver, SetupOwned, SetupUnowned };

struct EntryRun {
    int exitValue = -1;
    bool dialogRan = false;
    HWND dialogOwner = 0;
    std::vector<dwtest::PenRegistration> penDuringDialog;
    std::vector<dwtest::MessageBoxCall> boxes;
};

LRESULT OwnerWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class SaverNetEntry : public SaverNetTest {
protected:
    // Runs WinMain on a freshly started platform with an active window standing by as the
    // would-be owner; a setup dialog is cancelled as soon as it waits for input.
    EntryRun Run(const std::string& commandLine) {
        RestartPlatform();
        WNDCLASS wc{};
        wc.lpfnWndProc = OwnerWindowProc;
        wc.hInstance = hMainInstance;
        wc.lpszClassName = "ActiveOwner";
        RegisterClass(&wc);
        activeOwner_ =
            CreateWindow("ActiveOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, 0, hMainInstance, nullptr);
        SetActiveWindow(activeOwner_);

        EntryRun run;
        dwtest::SetDialogIdleAction([&run](HWND dialog) {
            if (run.dialogRan) return;
            run.dialogRan = true;
            run.dialogOwner = GetWindow(dialog, GW_OWNER);
            run.penDuringDialog = dwtest::PenRegistrations();
            PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        std::string text = commandLine;
        run.exitValue = WinMain(hMainInstance, 0, text.data(), SW_SHOWNORMAL);
        dwtest::SetDialogIdleAction(nullptr);
        run.boxes = dwtest::MessageBoxCalls();
        return run;
    }
    HWND activeOwner_ = 0;
};

TEST_F(SaverNetEntry, CommandLineChoosesTheModeAndItsExitValue) {
    const struct {
        const char* commandLine;
        Mode mode;
    } cases[] = {
        {"/s", Mode::Saver},         {"-s", Mode::Saver},
        {"s", Mode::Saver},          {"/S", Mode::Saver},
        {"-S", Mode::Saver},         {"S", Mode::Saver},
        {"/c", Mode::SetupOwned},    {"-c", Mode::SetupOwned},
        {"c", Mode::SetupOwned},     {"/C", Mode::SetupOwned},
        {"-C", Mode::SetupOwned},    {"C", Mode::SetupOwned},
        {"/s ", Mode::SetupUnowned}, {"/s now", Mode::SetupUnowned},
        {" /s", Mode::SetupUnowned}, {"/c 1234", Mode::SetupUnowned},
        {"/a", Mode::SetupUnowned},  {"/p 42", Mode::SetupUnowned},
        {"", Mode::SetupUnowned},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("command line \"") + c.commandLine + "\"");
        const EntryRun run = Run(c.commandLine);
        if (c.mode == Mode::Saver) {
            EXPECT_EQ(run.exitValue, 0);
            EXPECT_FALSE(run.dialogRan);
            ASSERT_EQ(run.boxes.size(), 1u);
            EXPECT_EQ(run.boxes[0].text, kNotLoggedInText);
        } else {
            EXPECT_EQ(run.exitValue, 1);
            EXPECT_TRUE(run.dialogRan);
            EXPECT_TRUE(run.boxes.empty());
            EXPECT_EQ(run.dialogOwner, c.mode == Mode::SetupOwned ? activeOwner_ : 0);
            EXPECT_EQ(saverWindow, 0);
        }
    }
}

TEST_F(SaverNetEntry, PenWindowsIsRegisteredAroundEitherModeOnlyWherePresent) {
    for (const char* commandLine : {"/s", "/c"}) {
        SCOPED_TRACE(commandLine);
        dwtest::SetPenWindowsPresent(true);
        const EntryRun present = Run(commandLine);
        const auto registrations = dwtest::PenRegistrations();
        ASSERT_EQ(registrations.size(), 2u);
        EXPECT_EQ(registrations[0].flags, RPA_DEFAULT);
        EXPECT_EQ(registrations[0].registerApp, TRUE);
        EXPECT_EQ(registrations[1].flags, RPA_DEFAULT);
        EXPECT_EQ(registrations[1].registerApp, FALSE);
        if (present.dialogRan) {
            ASSERT_EQ(present.penDuringDialog.size(), 1u) << "registered before the mode runs";
            EXPECT_EQ(present.penDuringDialog[0].registerApp, TRUE);
        }

        dwtest::SetPenWindowsPresent(false);
        const EntryRun absent = Run(commandLine);
        EXPECT_TRUE(dwtest::PenRegistrations().empty());
        EXPECT_EQ(absent.exitValue, present.exitValue);
    }
}

// Two copies of the saver on one Windows directory: the second ends at once with 0, before
// it could make a window (which would fail on the workstation's socket with a box no one
// answers on a headless screen).
TEST_F(SaverNetEntry, ASecondCopyOnTheSameWindowsDirectoryEndsAtOnce) {
    BroadcastListener listener(port_);
    ASSERT_TRUE(listener.valid());
    PeerDesktop& first = StartPeer("alice", 3, "");
    ASSERT_TRUE(testsupport::WaitFor([&] { return listener.takeQueriesFrom(3) > 0; }, 30000)) << first.process->log();
    PeerProcess second(nwtest::ProgramPath("driftwhorl"),
                       {{"DW_WINDIR", first.directory}, {"DW_VIDEO", "headless"}, {"DW_SCREEN", "320x240"}},
                       folder_.file("second.log"));
    EXPECT_TRUE(testsupport::WaitFor([&] { return !second.alive(); }, 20000)) << second.log();
    EXPECT_EQ(second.exitValue(), 0);
    EXPECT_TRUE(first.process->alive());
}

}  // namespace
}  // namespace savernet
