// Every program with a window ends, cleanly and soon, when its X server goes away: the saver,
// its setup dialog, the saver as a module in another client's window, and dwdesk.
#include <sys/stat.h>

#include "desktop_fixture.h"

namespace desktop {
namespace {

struct Case {
    const char* name;
    std::vector<std::string> argv;
    bool needsLogin;
    bool intoWindow;  // a -window-id module, into a witness's window
};

class XServerEndTest : public DesktopTest, public ::testing::WithParamInterface<Case> {};

TEST_P(XServerEndTest, TheProgramEndsWithAMessageWhenTheServerIsKilled) {
    const Case& c = GetParam();
    if (c.needsLogin) LogIn();
    std::vector<std::string> argv = c.argv;
    if (c.intoWindow) {
        Child& window = witness("window", {"window", "320", "240"}, "ready");
        argv.push_back(ReadyWindow(window));
    }
    const std::string snapshot = file("shot.png");
    std::ofstream(windows_ + "/WIN.INI") << "[windows]\nScreenSaveActive=1\nScreenSaveTimeOut=600\n";
    Child& program = start("program", argv, {{"DW_SNAPSHOT", snapshot}});
    // Up and drawing (the saver writes its snapshot), or watching (dwdesk says what it does).
    ASSERT_TRUE(testsupport::WaitFor(
        [&] {
            struct stat info {};
            return !program.running() || ::stat(snapshot.c_str(), &info) == 0 ||
                   program.output().find("dwdesk:") != std::string::npos;
        },
        kBound));
    ASSERT_TRUE(program.running()) << program.output();

    const auto killed = Clock::now();
    x_->kill();
    const std::optional<int> exit = program.waitExit(kBound);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - killed).count();
    ASSERT_TRUE(exit.has_value()) << c.name << " did not end by itself: " << program.output();
    EXPECT_EQ(*exit, 1);
    EXPECT_NE(program.output().find("the X server went away"), std::string::npos) << program.output();
    RecordProperty("end_ms", static_cast<int>(ms));
    std::cerr << c.name << " ended " << ms << " ms after its X server\n";
}

INSTANTIATE_TEST_SUITE_P(Programs, XServerEndTest,
                         ::testing::Values(Case{"saver", {"driftwhorl", "/s"}, true, false},
                                           Case{"setup", {"driftwhorl", "/c"}, false, false},
                                           Case{"module", {"driftwhorl", "-window-id"}, true, true},
                                           Case{"dwdesk", {"dwdesk"}, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace desktop
