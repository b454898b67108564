// The setup dialog and the About box, run as the setup path runs them: scroll codes, check
// boxes, the message field, saving on OK, nothing on Cancel, and where the dialogs are placed.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <sstream>

#include "platform/controls/scroll_geometry.h"
#include "saver_dialog_fixture.h"

namespace saver_dialogs {
namespace {

// Runs the real dialog procedures modally and judges them by three things: the program-wide
// saverSettings, the controls on screen, and the bytes left in CONTROL.INI. A test usually writes
// CONTROL.INI, hands its steps to Script, then calls RunSetup, which returns only when the dialog
// has ended; so the script has to be set first, and live state has to be copied into locals from
// within a step. Input sent in one step has been worked off by the next idle spell, which is why
// its effect is read one step later. RunSetup gives 1 after a saving OK and 0 after any way of
// cancelling.
class SetupDialogTest : public SaverDialogTest {
protected:
    int RunSetup(HWND owner = 0) { return RunDialog(MAKEINTRESOURCE(SETUP_DIALOG), SCREENSAVERCONFIGUREDIALOG, owner); }
    // The non-empty lines of a file, line ends dropped.
    std::vector<std::string> Lines(const std::string& name) const {
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(name));
        for (std::string line; std::getline(in, line);) {
            // getline splits at the line feed only, so a file with CR LF ends would leave a
            // carriage return on each line and compare unequal.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) lines.push_back(line);
        }
        return lines;
    }
    // Sends the scroll message straight to the dialog, past the bar itself, in the 16-bit packing:
    // code in wParam, thumb position in the low word of lParam and the bar's handle in the high
    // word. SendMessage returns after the dialog has handled it, so saverSettings can be read at
    // once.
    static void Scroll(HWND dialog, int id, int code, int thumb = 0) {
        SendMessage(dialog, WM_HSCROLL, static_cast<WPARAM>(code), MAKELPARAM(thumb, GetDlgItem(dialog, id)));
    }
    // A point on scroll bar `id` at `along` pixels from its left end, half way down.
    static void ClickBar(HWND dialog, int id, int along) {
        const HWND bar = GetDlgItem(dialog, id);
        RECT r;
        GetClientRect(bar, &r);
        Click(bar, along, r.bottom / 2);
    }
    // Works out where arrows, shaft and thumb lie for the bar's present position in the range 0 to
    // 7. The result is a snapshot: once the thumb has moved it must be asked for again.
    static dw::controls::ScrollGeometry Geometry(HWND dialog, int id) {
        const HWND bar = GetDlgItem(dialog, id);
        RECT r;
        GetClientRect(bar, &r);
        return dw::controls::ScrollGeometry(r.right, r.bottom, {0, 7, GetScrollPos(bar, SB_CTL)});
    }
    static RECT Rect(HWND hwnd) {
        RECT r;
        GetWindowRect(hwnd, &r);
        return r;
    }
};

// One scroll message and its outcome. `start` is the stored setting, which may lie beyond the
// bar's 7; `thumb` counts only for the two thumb codes; `expected` is the setting afterwards, not
// the bar's position.
struct ScrollCase {
    int start;
    int code;
    int thumb;
    int expected;
};

// Steps are reckoned from the setting, not from the bar, which matters when the file holds more
// than 7. From 12, a line up gives 11, while a line down is held to the top of the range and gives
// 7. Pages move by one like lines, and SB_ENDSCROLL or the undefined code 9 changes nothing, even
// with a thumb value of 6.
TEST_F(SetupDialogTest, ScrollCodesMoveTheSettingFromItsOwnValue) {
    const std::vector<ScrollCase> cases = {
        {0, SB_LINEUP, 0, 0},
        {0, SB_LINEDOWN, 0, 1},
        {0, SB_PAGEUP, 0, 0},
        {7, SB_LINEDOWN, 0, 7},
        {7, SB_PAGEDOWN, 0, 7},
        {7, SB_LINEUP, 0, 6},
        {12, SB_LINEUP, 0, 11},
        {12, SB_LINEDOWN, 0, 7},
        {12, SB_TOP, 0, 0},
        {12, SB_PAGEUP, 0, 11},
        {12, SB_ENDSCROLL, 0, 12},
        {0, SB_BOTTOM, 0, 7},
        {3, SB_PAGEUP, 0, 2},
        {3, SB_PAGEDOWN, 0, 4},
        {3, SB_THUMBTRACK, 6, 6},
        {3, SB_THUMBPOSITION, 5, 5},
        {0, SB_THUMBPOSITION, 7, 7},
        {3, SB_ENDSCROLL, 6, 3},
        {3, 9, 6, 3},
        {5, SB_TOP, 0, 0},
    };
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE("start " + std::to_string(c.start) + ", code " + std::to_string(c.code));
        // Both rates get the same start, so each case checks both bars against one expected value.
        WriteFile("CONTROL.INI", "[Screen Saver.Driftwhorl]\nNCRSBPos=" + std::to_string(c.start) +
                                     "\nMSRSBPos=" + std::to_string(c.start) + "\n");
        // No case expects -1, so a step that never ran shows up as a failure.
        int network = -1, send = -1, networkBar = -1, sendBar = -1;
        Script({[&](HWND dialog) {
            Scroll(dialog, IDC_NETWORK_RATE, c.code, c.thumb);
            network = saverSettings.NCRSBPos;
            networkBar = GetScrollPos(GetDlgItem(dialog, IDC_NETWORK_RATE), SB_CTL);
            Scroll(dialog, IDC_SEND_RATE, c.code, c.thumb);
            send = saverSettings.MSRSBPos;
            sendBar = GetScrollPos(GetDlgItem(dialog, IDC_SEND_RATE), SB_CTL);
            Key(VK_ESCAPE);
        }});
        EXPECT_EQ(RunSetup(), 0);
        EXPECT_EQ(network, c.expected);
        EXPECT_EQ(send, c.expected);
        // The bar's range ends at 7, so for results such as 11 or 12 only the setting can be
        // compared.
        if (c.expected <= 7) {
            EXPECT_EQ(networkBar, c.expected);
            EXPECT_EQ(sendBar, c.expected);
        }
    }
}

// Each step first records what the previous click did, then makes the next one. From the default 3
// the clicks give 2 (left arrow), 3 (right arrow), 4 (shaft after the thumb) and 3 (shaft before
// it). A fifth click brings it back to 4, which is seen only in the saved file.
TEST_F(SetupDialogTest, ArrowsShaftAndThumbByMouseAndOkWritesInTheFixedOrder) {
    // Defaults: network check rate 3, send rate 0, no sounds, no protection.
    std::vector<int> network;
    int sendAfterDrag = -1;
    std::string typed;
    Script({
        [&](HWND dialog) { ClickBar(dialog, IDC_NETWORK_RATE, 2); },  // left arrow
        [&](HWND dialog) {
            network.push_back(saverSettings.NCRSBPos);
            RECT r;
            GetClientRect(GetDlgItem(dialog, IDC_NETWORK_RATE), &r);
            ClickBar(dialog, IDC_NETWORK_RATE, r.right - 2);  // right arrow
        },
        [&](HWND dialog) {
            network.push_back(saverSettings.NCRSBPos);
            ClickBar(dialog, IDC_NETWORK_RATE, Geometry(dialog, IDC_NETWORK_RATE).thumbEnd() + 2);  // shaft
        },
        [&](HWND dialog) {
            network.push_back(saverSettings.NCRSBPos);
            // Just before the thumb is shaft again, on the other side: one page back.
            ClickBar(dialog, IDC_NETWORK_RATE, Geometry(dialog, IDC_NETWORK_RATE).thumbStart() - 2);
        },
        [&](HWND dialog) {
            network.push_back(saverSettings.NCRSBPos);
            ClickBar(dialog, IDC_NETWORK_RATE, Geometry(dialog, IDC_NETWORK_RATE).thumbEnd() + 2);
            // Drag the send rate's thumb to where position 6 stands, and let go.
            const HWND bar = GetDlgItem(dialog, IDC_SEND_RATE);
            const auto geometry = Geometry(dialog, IDC_SEND_RATE);
            RECT r;
            GetClientRect(bar, &r);
            // The thumb is held by its middle. The same offset is added at both ends of the drag,
            // so it cancels out and the thumb's start lands exactly where position 6 puts it.
            const int grip = (geometry.thumbEnd() - geometry.thumbStart()) / 2;
            POINT from = ScreenPoint(bar, geometry.thumbStart() + grip, r.bottom / 2);
            POINT to = ScreenPoint(bar, geometry.thumbStartFor(6) + grip, r.bottom / 2);
            dwtest::MoveMouse(from.x, from.y);
            dwtest::PressButton(0, true);
            // A stop half way makes the thumb track an in-between position first; a setting that
            // kept that value instead of the final one would not be 6.
            dwtest::MoveMouse((from.x + to.x) / 2, to.y);
            dwtest::MoveMouse(to.x, to.y);
            dwtest::PressButton(0, false);
        },
        [&](HWND) {
            sendAfterDrag = saverSettings.MSRSBPos;
            AltKey('E');  // &Enable sounds
        },
        [&](HWND dialog) {
            SetFocus(GetDlgItem(dialog, IDC_MESSAGE));
            // In the 16-bit form of EM_SETSEL the range travels in lParam; 0 to -1 selects the
            // whole text, so that typing replaces whatever the field held.
            SendDlgItemMessage(dialog, IDC_MESSAGE, EM_SETSEL, 0, MAKELPARAM(0, -1));
            Type("Lunch at noon, everybody, today!!!?");  // 35 characters: 32 are taken
        },
        [&](HWND dialog) {
            typed = ItemText(dialog, IDC_MESSAGE);
            ClickCentre(GetDlgItem(dialog, IDOK));
        },
    });
    EXPECT_EQ(RunSetup(), 1);
    EXPECT_FALSE(Stuck());
    EXPECT_EQ(network, (std::vector<int>{2, 3, 4, 3}));
    EXPECT_EQ(sendAfterDrag, 6);
    EXPECT_EQ(typed, "Lunch at noon, everybody, today!") << "a 33rd character is refused";
    // The whole file is compared, so the order of the keys counts and an extra key would fail.
    // PWProtected is written although nothing touched it.
    EXPECT_EQ(Lines("CONTROL.INI"), (std::vector<std::string>{
                                        "[Screen Saver.Driftwhorl]",
                                        "Message=Lunch at noon, everybody, today!",
                                        "NCRSBPos=4",
                                        "MSRSBPos=6",
                                        "Sound=1",
                                        "PWProtected=0",
                                    }));
}

// The bar cannot stand at 12, so saving the bar's position would turn the value into 7 or less.
// The setting itself has to be what is written.
TEST_F(SetupDialogTest, OkWritesBackAnUntouchedOutOfRangePosition) {
    WriteFile("CONTROL.INI", "[Screen Saver.Driftwhorl]\nNCRSBPos=12\n");
    Script({[&](HWND) { Key(VK_RETURN); }});
    EXPECT_EQ(RunSetup(), 1);
    char value[16] = {};
    // With an empty default, a missing key reads as "" and fails the comparison instead of passing
    // by chance.
    GetPrivateProfileString("Screen Saver.Driftwhorl", "NCRSBPos", "", value, sizeof value, "CONTROL.INI");
    EXPECT_STREQ(value, "12");
}

TEST_F(SetupDialogTest, CheckBoxesToggleTheirSettings) {
    WriteFile("CONTROL.INI", "[Screen Saver.Driftwhorl]\nSound=1\nPWProtected=0\n");
    struct Seen {
        int sound, protection;
        UINT soundBox, protectionBox;
    };
    std::vector<Seen> seen;
    // Takes setting and check box together, so that a box which changes without its setting, or
    // the other way round, is noticed.
    auto record = [&](HWND dialog) {
        seen.push_back({saverSettings.Sound, saverSettings.PWProtected, IsDlgButtonChecked(dialog, IDC_SOUND),
                        IsDlgButtonChecked(dialog, IDC_PWPROTECTED)});
    };
    // Each step records before it acts, so entry i of `seen` is the state after i toggles, and the
    // last step records the result of the fourth.
    Script({
        [&](HWND dialog) { record(dialog), AltKey('E'); },
        [&](HWND dialog) { record(dialog), AltKey('P'); },
        [&](HWND dialog) { record(dialog), ClickCentre(GetDlgItem(dialog, IDC_SOUND)); },
        [&](HWND dialog) { record(dialog), ClickCentre(GetDlgItem(dialog, IDC_PWPROTECTED)); },
        [&](HWND dialog) { record(dialog), Key(VK_ESCAPE); },
    });
    EXPECT_EQ(RunSetup(), 0);
    // Must stop the test here: the loop below uses the same index for the five rows of `expected`.
    ASSERT_EQ(seen.size(), 5u);
    // Sound, then protection: 1,0 as stored; Alt+E clears sound; Alt+P sets protection; a click
    // sets sound again; a click clears protection.
    const int expected[5][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].sound, expected[i][0]);
        EXPECT_EQ(seen[i].protection, expected[i][1]);
        EXPECT_EQ(seen[i].soundBox, static_cast<UINT>(expected[i][0]));
        EXPECT_EQ(seen[i].protectionBox, static_cast<UINT>(expected[i][1]));
    }
}

TEST_F(SetupDialogTest, CancelEscAndCloseWriteNothing) {
    // The comment, the lower-case section name, the spaces round the equals sign and the CR LF
    // ends are there to be lost: even a save that kept every value would be likely to disturb
    // them, and the files are compared byte for byte.
    const std::string before =
        "; kept as it is\r\n[ScreenSaver]\r\nPassword=X\r\n\r\n[screen saver.driftwhorl]\r\n"
        "sound = 0\r\nMessage=Old text\r\n";
    const std::vector<std::pair<const char*, std::function<void(HWND)>>> ways = {
        {"Cancel", [](HWND dialog) { ClickCentre(GetDlgItem(dialog, IDCANCEL)); }},
        {"Esc", [](HWND) { Key(VK_ESCAPE); }},
        {"Alt+F4", [](HWND) { AltKey(VK_F4); }},
    };
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        WriteFile("CONTROL.INI", before);
        // Every kind of setting is changed in the first step, and leaving waits for the second, so
        // the Alt keys have taken effect before the dialog goes.
        Script({
            [&](HWND dialog) {
                AltKey('E');
                AltKey('P');
                Scroll(dialog, IDC_NETWORK_RATE, SB_LINEDOWN);
                Scroll(dialog, IDC_SEND_RATE, SB_BOTTOM);
                SetDlgItemText(dialog, IDC_MESSAGE, "New text");
            },
            leave,
        });
        EXPECT_EQ(RunSetup(), 0);
        // Both steps must have run, or an unchanged file would prove nothing.
        EXPECT_EQ(StepsRun(), 2u);
        EXPECT_EQ(ReadFile("CONTROL.INI"), before);
    }
    // The same with no file at all: cancelling must not create one.
    std::filesystem::remove(Path("CONTROL.INI"));
    Script({[](HWND) { Key(VK_ESCAPE); }});
    EXPECT_EQ(RunSetup(), 0);
    EXPECT_FALSE(FileExists("CONTROL.INI")) << "no file is made";
}

// `parent` is used only when `withParent` is set; `x` and `y` are the top left corner expected
// after centring.
struct CenterCase {
    const char* name;
    bool withParent;
    RECT parent;  // left, top, right, bottom
    int width, height;
    int x, y;
};

TEST_F(SetupDialogTest, CenterDialogOverTheParentOrTheScreen) {
    // The sums behind the rows: without a parent, (640 - 201) / 2 = 219. With one, 50 + (100 -
    // 151) / 2 = 50 - 25 = 25, where rounding down would give 24. Near the right edge, 500 + 200
    // passes 640, so x becomes 640 - 200 = 440. A window 700 wide cannot fit, and there the left
    // edge wins: x is 0, not 640 - 700 = -60.
    const std::vector<CenterCase> cases = {
        {"no parent", false, {}, 201, 101, 219, 189},
        {"no parent, wider than the screen", false, {}, 700, 101, 0, 189},
        {"no parent, taller than the screen", false, {}, 201, 600, 219, 0},
        {"parent: halvings round toward zero", true, {50, 50, 150, 150}, 151, 101, 25, 50},
        {"parent near the right edge", true, {500, 100, 700, 200}, 200, 150, 440, 75},
        {"parent near the bottom edge", true, {100, 400, 300, 500}, 100, 150, 150, 330},
        {"parent, wider than the screen", true, {100, 100, 300, 200}, 700, 100, 0, 100},
        {"parent off the left edge", true, {-300, 10, -100, 110}, 100, 50, 0, 35},
    };
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = hMainInstance;
    wc.lpszClassName = "CenterTest";
    RegisterClass(&wc);
    for (const CenterCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWND parent = 0;
        if (c.withParent)
            parent =
                CreateWindow("CenterTest", "", WS_POPUP, c.parent.left, c.parent.top, c.parent.right - c.parent.left,
                             c.parent.bottom - c.parent.top, 0, 0, hMainInstance, nullptr);
        // The starting corner 3, 7 matches no expected position, so a window that was never moved
        // fails every case.
        const HWND window =
            CreateWindow("CenterTest", "", WS_POPUP, 3, 7, c.width, c.height, 0, 0, hMainInstance, nullptr);
        EXPECT_EQ(CenterDialog(window, parent), 1u);
        const RECT r = Rect(window);
        EXPECT_EQ(r.left, c.x);
        EXPECT_EQ(r.top, c.y);
        EXPECT_EQ(r.right - r.left, c.width);
        EXPECT_EQ(r.bottom - r.top, c.height);
        DestroyWindow(window);
        if (parent) DestroyWindow(parent);
    }
}

TEST_F(SetupDialogTest, SetupIsCentredOnTheScreenOrOverItsOwnerWithinTheScreen) {
    RECT alone{}, owned{};
    Script({[&](HWND dialog) {
        // Measured from inside the step, since the window no longer exists once RunSetup returns.
        alone = Rect(dialog);
        Key(VK_ESCAPE);
    }});
    RunSetup();
    EXPECT_EQ(alone.left, (kScreenWidth - (alone.right - alone.left)) / 2);
    EXPECT_EQ(alone.top, (kScreenHeight - (alone.bottom - alone.top)) / 2);

    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = hMainInstance;
    wc.lpszClassName = "SetupOwner";
    RegisterClass(&wc);
    // An owner 80 by 60 in the top right corner has its centre at 600, 30. A larger dialog centred
    // there would pass both the right edge and the top, so one run checks both limits.
    const HWND owner =
        CreateWindow("SetupOwner", "", WS_POPUP | WS_VISIBLE, 560, 0, 80, 60, 0, 0, hMainInstance, nullptr);
    Script({[&](HWND dialog) {
        owned = Rect(dialog);
        Key(VK_ESCAPE);
    }});
    RunSetup(owner);
    EXPECT_EQ(owned.right, kScreenWidth) << "the right edge is pulled onto the screen";
    EXPECT_EQ(owned.top, 0) << "above the screen becomes 0";
}

TEST_F(SetupDialogTest, AboutClosesWithEscEnterOkOrCloseLeavingSetupAsItWas) {
    const std::vector<std::pair<const char*, std::function<void(HWND)>>> ways = {
        {"Esc", [](HWND) { Key(VK_ESCAPE); }},
        {"Enter", [](HWND) { Key(VK_RETURN); }},
        {"OK", [](HWND about) { ClickCentre(GetDlgItem(about, IDOK)); }},
        {"Alt+F4", [](HWND) { AltKey(VK_F4); }},
    };
    WriteFile("CONTROL.INI", "[Screen Saver.Driftwhorl]\nMessage=Hello\nNCRSBPos=5\nMSRSBPos=2\nSound=1\n");
    for (const auto& way : ways) {
        // Not a structured binding: the script's lambdas below use the way of closing.
        const auto& close = way.second;
        SCOPED_TRACE(way.first);
        HWND setup = 0, about = 0;
        std::string caption;
        bool centredOverSetup = false;
        bool setupDisabled = false;
        bool backInSetup = false;
        std::string message;
        SaverSettings after{};
        // Steps go to the innermost dialog, so the first gets setup, the second the About box
        // opened by that click, and the third setup again once the box has closed.
        Script({
            [&](HWND dialog) {
                setup = dialog;
                ClickCentre(GetDlgItem(dialog, IDC_ABOUT));
            },
            [&](HWND dialog) {
                about = dialog;
                caption = Text(dialog);
                // A modal dialog disables its owner while it is open; the next step checks that
                // setup was enabled again.
                setupDisabled = !IsWindowEnabled(setup);
                const RECT s = Rect(setup), a = Rect(dialog);
                centredOverSetup = a.left == s.left + ((s.right - s.left) - (a.right - a.left)) / 2 &&
                                   a.top == s.top + ((s.bottom - s.top) - (a.bottom - a.top)) / 2;
                close(dialog);
            },
            [&](HWND dialog) {
                // Three things at once: the step was given setup itself, the About window is
                // destroyed, and setup accepts input again.
                backInSetup = dialog == setup && !IsWindow(about) && IsWindowEnabled(setup);
                message = ItemText(dialog, IDC_MESSAGE);
                after = saverSettings;
                Key(VK_ESCAPE);
            },
        });
        // The 0 comes from the Esc in the last step; closing the About box, even by its OK, must
        // not end setup.
        EXPECT_EQ(RunSetup(), 0);
        EXPECT_FALSE(Stuck());
        EXPECT_EQ(caption, "About Driftwhorl");
        EXPECT_TRUE(setupDisabled);
        EXPECT_TRUE(centredOverSetup);
        EXPECT_TRUE(backInSetup);
        EXPECT_EQ(message, "Hello");
        EXPECT_EQ(after.NCRSBPos, 5);
        EXPECT_EQ(after.MSRSBPos, 2);
        EXPECT_EQ(after.Sound, 1);
        EXPECT_EQ(after.PWProtected, 0);
    }
}

// OK when CONTROL.INI cannot be saved: a message box names the reason, the dialog stays open
// with what was typed, nothing changes on disk, and OK saves once the reason is put right.
TEST_F(SetupDialogTest, OkThatCannotSaveSaysWhyAndKeepsTheDialogOpen) {
    // A valid section followed by one comment line of 70000 characters, so only the length, above
    // 65536, can be what is refused.
    const std::string big = "[Screen Saver.Driftwhorl]\n" + std::string(70000, ';') + "\n";
    // `make` puts the obstacle at the path of CONTROL.INI, and `reason` is a piece of text the
    // message box must contain.
    struct BadFile {
        const char* name;
        std::function<void(const std::string& path)> make;
        const char* reason;
        bool needsRoot = false;  // giving a file another owner needs root
    };
    const std::vector<BadFile> cases = {
        {"a directory", [](const std::string& path) { std::filesystem::create_directory(path); }, "is a directory"},
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "is a FIFO"},
        {"a link to a file of another owner",
         [&](const std::string& path) {
             WriteFile("other.ini", "[ScreenSaver]\nPassword=X\n");
             ASSERT_EQ(chown(Path("other.ini").c_str(), 4242, 4242), 0);
             std::filesystem::create_symlink(Path("other.ini"), path);
         },
         "another owner", true},
        {"longer than 64 KB", [&](const std::string&) { WriteFile("CONTROL.INI", big); }, "longer than 65536"},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && geteuid() != 0) continue;
        // The previous round ended with a saved file here, and the obstacles include a directory,
        // hence remove_all.
        std::filesystem::remove_all(Path("CONTROL.INI"));
        std::filesystem::remove(Path("other.ini"));
        c.make(Path("CONTROL.INI"));
        // For the link case, what the target held before: neither the refused save nor the later
        // one may reach it through the link.
        const std::string otherBefore = FileExists("other.ini") ? ReadFile("other.ini") : "";
        // Calls are gathered across rounds, and exactly one is expected for each case.
        dwtest::ClearMessageBoxCalls();
        std::string typedAfter;
        Script({
            [&](HWND dialog) {
                SetDlgItemText(dialog, IDC_MESSAGE, "Back at two");
                ClickCentre(GetDlgItem(dialog, IDOK));
            },
            [&](HWND dialog) {
                typedAfter = ItemText(dialog, IDC_MESSAGE);
                // Removing a link takes away the link and not its target, so other.ini is still
                // there to be compared afterwards.
                std::filesystem::remove_all(Path("CONTROL.INI"));  // the user puts it right
                ClickCentre(GetDlgItem(dialog, IDOK));
            },
        });
        // The 1 belongs to the second OK; the first one ended nothing.
        EXPECT_EQ(RunSetup(), 1);
        EXPECT_FALSE(Stuck());
        EXPECT_EQ(StepsRun(), 2u) << "the first OK leaves the dialog open";
        EXPECT_EQ(typedAfter, "Back at two");
        const auto boxes = dwtest::MessageBoxCalls();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Driftwhorl");
        EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
        EXPECT_NE(boxes[0].text.find("could not be saved"), std::string::npos) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find(c.reason), std::string::npos) << boxes[0].text;
        EXPECT_EQ(FileExists("other.ini") ? ReadFile("other.ini") : "", otherBefore);
        // Entry 0 is the section name and entry 1 the first key written. With at(), a file that is
        // too short throws and fails the test instead of being read past its end.
        EXPECT_EQ(Lines("CONTROL.INI").at(1), "Message=Back at two") << "the second OK saves";
    }
    // The loop clears other.ini only at the start of a case, so one may be left over here;
    // removing a file that does not exist is no error.
    std::filesystem::remove(Path("other.ini"));
}

}  // namespace
}  // namespace saver_dialogs
