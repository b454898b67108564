// The saver as a module of the real screen-saver framework (xscreensaver), run as a user
// would: activated, cycled to a new module over and over (each cycle starts a new module while
// the old one is ending), and deactivated. The framework refuses to run as root, so a root test
// runs it as nobody, with a Windows directory and a home of nobody's.
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "desktop_fixture.h"
#include "platform/video/png_file.h"

namespace desktop {
namespace {

constexpr uid_t kNobody = 65534;
constexpr int kCycles = 20;

class FrameworkTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* tool : {"xscreensaver", "xscreensaver-command", "import"})
            if (Which(tool).empty()) GTEST_SKIP() << tool << " is not installed";
        if (::geteuid() == 0 && Which("setpriv").empty()) GTEST_SKIP() << "setpriv is not installed";
        LogIn();
        home_ = file("home");
        std::filesystem::create_directory(home_);
        std::ofstream(home_ + "/.xscreensaver") << "timeout: 0:30:00\n"
                                                   "cycle: 0\n"
                                                   "lock: False\n"
                                                   "splash: False\n"
                                                   "fade: False\n"
                                                   "unfade: False\n"
                                                   "mode: one\n"
                                                   "selected: 0\n"
                                                   "programs: \"Driftwhorl\" "
                                                << Program("driftwhorl") << " -root \\n\n";
        if (::geteuid() == 0) {
            // nobody reaches its folders through the test's folder, and owns them.
            ::chmod(dir_.path().c_str(), 0711);
            for (const std::string& top : {home_, windows_}) {
                EXPECT_EQ(::chown(top.c_str(), kNobody, kNobody), 0) << top;
                for (const auto& entry : std::filesystem::recursive_directory_iterator(top))
                    EXPECT_EQ(::chown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
            }
        }
    }

    // A program run as the framework's user: nobody when the test is root.
    std::vector<std::string> AsUser(std::vector<std::string> argv) {
        argv[0] = Which(argv[0]);
        if (::geteuid() != 0) return argv;
        argv.insert(argv.begin(), {Which("setpriv"), "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
        return argv;
    }
    int Command(const std::string& what) {
        Child& command =
            start("command" + std::to_string(++commands_), AsUser({"xscreensaver-command", what}), {{"HOME", home_}});
        return command.waitExit(kBound).value_or(-1);
    }

    uint64_t Fingerprint() {
        const auto picture = x_->screenshot(file("root.png"));
        if (!picture) return 0;
        uint64_t sum = 0;
        for (uint32_t pixel : picture->pixels) sum = sum * 1099511628211ull + pixel;
        return sum;
    }
    // The screen moves on: a frozen module shows one frame for ever.
    bool Moving() {
        const uint64_t first = Fingerprint();
        return testsupport::WaitFor(
            [&] {
                const uint64_t now = Fingerprint();
                return now != 0 && now != first;
            },
            kBound);
    }
    // Mostly black: the saver's scene fills the screen.
    bool Black() {
        return testsupport::WaitFor(
            [&] {
                const auto picture = x_->screenshot(file("root.png"));
                if (!picture) return false;
                size_t black = 0;
                for (uint32_t pixel : picture->pixels) black += pixel == 0;
                return black > picture->pixels.size() * 8 / 10;
            },
            kBound);
    }

    std::string home_;
    int commands_ = 0;
};

TEST_F(FrameworkTest, CyclingNeverFreezesTheScreenAndDeactivatingLeavesNothing) {
    ASSERT_EQ(x_->run({Program("dwxwitness"), "whiteroot"}), 0);
    Child& framework = start("xscreensaver", AsUser({"xscreensaver", "-no-splash"}), {{"HOME", home_}});
    ASSERT_TRUE(testsupport::WaitFor([&] { return Command("-version") == 0; }, kBound)) << framework.output();
    ASSERT_EQ(Command("-activate"), 0);
    ASSERT_TRUE(Black()) << framework.output();
    ASSERT_TRUE(Moving()) << framework.output();
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        ASSERT_EQ(Command("-cycle"), 0);
        ASSERT_TRUE(Moving()) << "cycle " << cycle << ": the screen froze\n" << framework.output();
    }
    ASSERT_EQ(Command("-deactivate"), 0);
    EXPECT_TRUE(testsupport::WaitFor(
        [&] {
            const auto picture = x_->screenshot(file("root.png"));
            return picture && std::count(picture->pixels.begin(), picture->pixels.end(), 0u) == 0;
        },
        kBound))
        << "the saver's picture stayed after -deactivate";
    for (const auto& entry : std::filesystem::directory_iterator(windows_))
        EXPECT_NE(entry.path().filename(), "MODULE.FRM") << "frames were left in the Windows directory";
    framework.stop();
}

}  // namespace
}  // namespace desktop
