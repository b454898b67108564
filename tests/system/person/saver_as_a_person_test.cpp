// Driftwhorl as a person meets it: the real `driftwhorl` full screen in a real X window (SDL on
// Xvfb), logged in to a real file server, driven with the mouse and keyboard through xdotool,
// and watched through screenshots. Skipped where Xvfb, xdotool or ImageMagick's import is not
// installed. Where the dialogs stand on the screen is learned first by running the same
// dialogs in this process on a headless screen of the same size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "tests/support/desk_login.h"
#include "tests/support/temp_folder.h"
#include "tests/support/nwtest.h"
#include "platform/controls/scroll_geometry.h"
#include "dwtest.h"
#include "host/host.h"
#include "password/password.h"
#include "person_fixture.h"
#include "settings/settings.h"
#include "settings/setup.h"
#include "win16.h"

namespace person {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr uint32_t kActiveCaption = 0x000080;
constexpr int kBound = 20000;  // ms: generous, for loaded machines and sanitizer builds

Box BoxOf(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    return {r.left, r.top, r.right, r.bottom};
}

// Where the saver's dialogs stand on an 800 x 600 screen, with the points a person clicks.
struct Layout {
    Box prompt, incorrectBox, setup;
    std::map<int, Box> controls;  // the setup dialog's controls by id
    int networkRightArrowX = 0;   // scroll bar 503
    int sendShaftX = 0;           // scroll bar 504, right of its thumb at position 0
    int sendRightArrowX = 0;
};

Layout LearnLayout(const std::string& dir) {
    Layout layout;
    hMainInstance = dwtest::StartPlatform(dir, kWidth, kHeight);
    dwtest::AnswerMessageBoxes(IDOK);
    LoadSaverStrings();
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = hMainInstance;
    wc.lpszClassName = "LayoutOwner";
    RegisterClass(&wc);
    const HWND owner = CreateWindowEx(WS_EX_TOPMOST, "LayoutOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, 0,
                                      0, hMainInstance, nullptr);

    int step = 0;
    dwtest::SetDialogIdleAction([&](HWND dialog) {
        if (step == 0) {  // the prompt; an entry that does not match brings the box
            layout.prompt = BoxOf(dialog);
            SetDlgItemText(dialog, IDC_PASSWORD, "x");
            PostMessage(dialog, WM_COMMAND, IDOK, 0);
        } else if (step == 1) {
            layout.incorrectBox = BoxOf(dialog);
            PostMessage(dialog, WM_COMMAND, IDOK, 0);
        }
        ++step;
    });
    FARPROC proc = MakeProcInstance(reinterpret_cast<PROC>(DLGGETPASSWORD), hMainInstance);
    DialogBox(hMainInstance, MAKEINTRESOURCE(PASSWORD_PROMPT_DIALOG), owner, proc);
    FreeProcInstance(proc);
    DestroyWindow(owner);

    dwtest::SetDialogIdleAction([&](HWND dialog) {
        layout.setup = BoxOf(dialog);
        for (int id : {IDC_MESSAGE, IDC_NETWORK_RATE, IDC_SEND_RATE, IDC_SOUND, IDC_PWPROTECTED, IDOK})
            layout.controls[id] = BoxOf(GetDlgItem(dialog, id));
        const Box network = layout.controls[IDC_NETWORK_RATE];
        const Box send = layout.controls[IDC_SEND_RATE];
        const int thickness = send.bottom - send.top;
        const dw::controls::ScrollGeometry atZero(send.right - send.left, thickness, {0, 7, 0});
        layout.networkRightArrowX = network.right - thickness / 2;
        layout.sendRightArrowX = send.right - thickness / 2;
        layout.sendShaftX = send.left + atZero.thumbEnd() + 6;
        EndDialog(dialog, 0);
    });
    proc = MakeProcInstance(reinterpret_cast<PROC>(SCREENSAVERCONFIGUREDIALOG), hMainInstance);
    DialogBox(hMainInstance, MAKEINTRESOURCE(SETUP_DIALOG), 0, proc);
    FreeProcInstance(proc);
    dwtest::SetDialogIdleAction(nullptr);
    dwtest::StopPlatform();
    return layout;
}

// The band of a window's caption bar, between the system-menu box and the right edge.
Box CaptionBand(const Box& window) { return {window.left + 30, window.top + 6, window.right - 30, window.top + 20}; }

bool CaptionShown(const dw::video::Picture& picture, const Box& window) {
    return ShareOf(picture, CaptionBand(window), kActiveCaption) > 0.4;
}

std::string RandomPassword() {
    std::random_device random;
    std::string password;
    for (int i = 0; i < 10; ++i) password += static_cast<char>('a' + random() % 26);
    return password;
}

// The tests of this process share one X server and the dialogs' layout, learned once: each
// test leaves the screen as it found it (its programs ended, the pointer put back).
class PersonTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            if (Which(tool).empty()) skip_ = std::string(tool) + " is not installed; the person tests need it";
        for (const char* program : {"driftwhorl", "nwserver", "nwlogin"})
            if (::access(Program(program).c_str(), X_OK) != 0)
                skip_ = std::string(program) + " is not built in " + DW_BUILD_DIR;
        if (!skip_.empty()) return;
        suiteDir_ = std::make_unique<testsupport::TempFolder>();
        layout_ = LearnLayout(suiteDir_->path());
        x_ = testsupport::XServer::Start(kWidth, kHeight, suiteDir_->file("x.log"), problem_);
    }
    static void TearDownTestSuite() {
        x_.reset();
        suiteDir_.reset();
    }
    void SetUp() override {
        if (!skip_.empty()) GTEST_SKIP() << skip_;
        ASSERT_TRUE(x_) << problem_;
        windows_ = dir_.file("desk");
        std::filesystem::create_directory(windows_);
        ASSERT_EQ(x_->xdotool({"mousemove", std::to_string(kWidth / 2), std::to_string(kHeight / 2)}), 0);
    }
    void TearDown() override {
        if (saver_) saver_->stop();
        if (server_) server_->stop();
        if (HasFailure()) {
            std::ifstream log(dir_.file("programs.log"));
            std::cerr << "programs.log:\n" << log.rdbuf() << "\n";
        }
    }

    static std::string Program(const std::string& name) { return testsupport::BuiltProgram(name); }

    // A file server with one account, and this desktop logged in to it.
    void LogIn() {
        testsupport::DeskLogin desk;
        desk.serverName = "PERSONFS";
        desk.host = 9;
        desk.port = nwtest::TestPort(7);
        desk.user = "Robin";
        desk.password = RandomPassword();
        desk.windows = windows_;
        desk.folder = dir_.path();
        desk.logPath = dir_.file("programs.log");
        std::string why;
        server_ = testsupport::StartServerAndLogIn(desk, kBound, why);
        ASSERT_TRUE(server_) << why;
    }
    void StartSaver(const std::string& commandLine) {
        saver_ = std::make_unique<Child>(std::vector<std::string>{Program("driftwhorl"), commandLine},
                                         std::map<std::string, std::string>{
                                             {"DW_WINDIR", windows_}, {"DW_VIDEO", "sdl"}, {"DISPLAY", x_->display()}},
                                         dir_.file("programs.log"), testsupport::WithoutTestDisplay());
        saver_->closeInput();
    }
    std::optional<dw::video::Picture> Shot() { return x_->screenshot(dir_.file("shot.png")); }
    // Keeps the screenshot for the documentation when DW_PERSON_SHOTS names a folder.
    void Keep(const std::string& name) {
        if (const char* folder = std::getenv("DW_PERSON_SHOTS"))
            std::filesystem::copy_file(dir_.file("shot.png"), std::string(folder) + "/" + name,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    // The saver's scene is on the screen and moving: two screenshots differ outside `except`.
    bool SceneMoves(const Box& except = {}) {
        const auto first = Shot();
        if (!first) return false;
        return testsupport::WaitFor(
            [&] {
                const auto later = Shot();
                return later && DifferOutside(*first, *later, except);
            },
            kBound);
    }
    bool WaitForCaption(const Box& window) {
        return testsupport::WaitFor(
            [&] {
                const auto shot = Shot();
                return shot && CaptionShown(*shot, window);
            },
            kBound);
    }

    static inline std::string skip_, problem_;
    static inline std::unique_ptr<testsupport::TempFolder> suiteDir_;
    static inline Layout layout_;
    static inline std::unique_ptr<testsupport::XServer> x_;
    testsupport::TempFolder dir_;
    std::string windows_;
    std::unique_ptr<Child> server_;
    std::unique_ptr<Child> saver_;
};

TEST_F(PersonTest, AMouseMoveOfMoreThanThreePixelsEndsTheSaver) {
    LogIn();
    StartSaver("/s");
    ASSERT_TRUE(SceneMoves()) << "the saver's scene never showed";
    Keep("saver.png");

    // The pointer stands at the centre, where the saver's window appeared under it; whether its
    // arrival or the first move below set the anchor, moves within three pixels add up to at
    // most three and the last one to more.
    ASSERT_EQ(x_->xdotool({"mousemove", "401", "300"}), 0);
    ASSERT_EQ(x_->xdotool({"mousemove", "402", "301"}), 0);
    ASSERT_TRUE(SceneMoves());
    EXPECT_TRUE(saver_->running()) << "moves of three pixels in all leave the saver running";
    ASSERT_EQ(x_->xdotool({"mousemove", "405", "301"}), 0);
    EXPECT_EQ(saver_->waitExit(kBound), 0);
}

TEST_F(PersonTest, WithAPasswordAKeyBringsThePromptOverTheMovingSaver) {
    LogIn();
    const std::string password = RandomPassword();
    char scrambled[PASSWORD_BUFFER_SIZE] = {};
    lstrcpyn(scrambled, password.c_str(), sizeof scrambled);
    ScramblePassword(scrambled);
    std::ofstream(windows_ + "/CONTROL.INI") << "[Screen Saver.Driftwhorl]\nPWProtected=1\nNCRSBPos=0\n\n"
                                             << "[ScreenSaver]\nPassword=" << scrambled << "\n";
    StartSaver("/s");
    ASSERT_TRUE(SceneMoves()) << "the saver's scene never showed";

    ASSERT_EQ(x_->xdotool({"key", "a"}), 0);
    ASSERT_TRUE(WaitForCaption(layout_.prompt)) << "no password prompt";
    EXPECT_TRUE(SceneMoves(layout_.prompt)) << "the saver keeps moving behind the prompt";
    const auto withPrompt = Shot();
    ASSERT_TRUE(withPrompt);
    EXPECT_TRUE(CaptionShown(*withPrompt, layout_.prompt)) << "the prompt stays up";
    Keep("password-prompt.png");

    ASSERT_EQ(x_->xdotool({"type", "--delay", "40", "not" + password}), 0);
    ASSERT_EQ(x_->xdotool({"key", "Return"}), 0);
    ASSERT_TRUE(WaitForCaption(layout_.incorrectBox)) << "no incorrect-password box";
    ASSERT_EQ(x_->xdotool({"key", "Return"}), 0);
    EXPECT_TRUE(testsupport::WaitFor(
        [&] {
            const auto shot = Shot();
            return shot && ShareOf(*shot, CaptionBand(layout_.prompt), kActiveCaption) < 0.1 &&
                   ShareOf(*shot, CaptionBand(layout_.incorrectBox), kActiveCaption) < 0.1;
        },
        kBound))
        << "the prompt and the box went away";
    EXPECT_TRUE(SceneMoves());
    EXPECT_TRUE(saver_->running()) << "a wrong password leaves the saver running";

    ASSERT_EQ(x_->xdotool({"key", "b"}), 0);
    ASSERT_TRUE(WaitForCaption(layout_.prompt)) << "no second prompt";
    ASSERT_EQ(x_->xdotool({"type", "--delay", "40", password}), 0);
    ASSERT_EQ(x_->xdotool({"key", "Return"}), 0);
    EXPECT_EQ(saver_->waitExit(kBound), 0) << "the right password ends the saver";
}

TEST_F(PersonTest, SetupKeepsWhatWasTypedMovedAndTicked) {
    StartSaver("/c");
    ASSERT_TRUE(WaitForCaption(layout_.setup)) << "no setup dialog";
    Keep("setup-dialog.png");
    const Box message = layout_.controls[IDC_MESSAGE];
    const Box network = layout_.controls[IDC_NETWORK_RATE];
    const Box send = layout_.controls[IDC_SEND_RATE];
    const Box sound = layout_.controls[IDC_SOUND];
    const Box protect = layout_.controls[IDC_PWPROTECTED];
    const Box ok = layout_.controls[IDOK];
    auto at = [](int x, int y) { return std::vector<std::string>{"mousemove", std::to_string(x), std::to_string(y)}; };
    std::vector<std::string> gestures;
    auto add = [&](std::vector<std::string> more) { gestures.insert(gestures.end(), more.begin(), more.end()); };
    // The message: click into the field, clear it, type.
    add(at(message.centreX(), message.centreY()));
    add({"click", "1", "key", "End", "key", "--repeat", "40", "BackSpace", "type", "--delay", "30",
         "Meet at the fountain"});
    ASSERT_EQ(x_->xdotool(gestures), 0);  // "type" takes every argument after it
    gestures.clear();
    // Network check rate 3 -> 5 by its right arrow; message send rate 0 -> 1 by the shaft, -> 2 by the arrow.
    for (int i = 0; i < 2; ++i) {
        add(at(layout_.networkRightArrowX, network.centreY()));
        add({"click", "1", "sleep", "0.7"});
    }
    add(at(layout_.sendShaftX, send.centreY()));
    add({"click", "1", "sleep", "0.7"});
    add(at(layout_.sendRightArrowX, send.centreY()));
    add({"click", "1", "sleep", "0.7"});
    add(at(sound.left + 6, sound.centreY()));
    add({"click", "1", "sleep", "0.7"});
    add(at(protect.left + 6, protect.centreY()));
    add({"click", "1", "sleep", "0.7"});
    ASSERT_EQ(x_->xdotool(gestures), 0);
    if (x_->screenshot(dir_.file("shot.png"))) Keep("setup-dialog-filled.png");
    ASSERT_EQ(x_->xdotool({"mousemove", std::to_string(ok.centreX()), std::to_string(ok.centreY()), "click", "1"}), 0);
    EXPECT_EQ(saver_->waitExit(kBound), 1) << "setup ends with 1";

    std::map<std::string, std::string> values;
    std::ifstream in(windows_ + "/CONTROL.INI");
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto equals = line.find('=');
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    EXPECT_EQ(values["Message"], "Meet at the fountain");
    EXPECT_EQ(values["NCRSBPos"], "5");
    EXPECT_EQ(values["MSRSBPos"], "2");
    EXPECT_EQ(values["Sound"], "1");
    EXPECT_EQ(values["PWProtected"], "1");
}

}  // namespace
}  // namespace person
