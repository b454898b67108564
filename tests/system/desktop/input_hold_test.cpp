// While the saver runs, no other X client gets a key or a pointer event: not through a
// window manager's passive grab (Alt+Tab), not after taking the focus, and not with a grab of
// its own. A protected saver that cannot hold the keyboard says so and ends.
#include "desktop_fixture.h"

namespace desktop {
namespace {

class InputHoldTest : public DesktopTest {
protected:
    // Whether another client could take the keyboard now.
    bool KeyboardFree() { return x_->run({Program("dwxwitness"), "trygrab"}) == 0; }
};

TEST_F(InputHoldTest, AProtectedSaverLeavesNoKeyOrClickToAnotherClient) {
    LogIn();
    Protect(true);
    Child& counter = witness("counter", {"count"}, "ready");
    // The counter does count: a key typed before the saver reaches it.
    ASSERT_EQ(x_->xdotool({"type", "q"}), 0);
    ASSERT_TRUE(counter.waitOutput("key 1"));

    Child& saver = start("saver", {"driftwhorl", "/s"});
    ASSERT_TRUE(testsupport::WaitFor([&] { return !KeyboardFree(); }, kBound)) << "the saver never held the keyboard";
    counter.sendLine("focus");  // another client's XSetInputFocus
    ASSERT_TRUE(counter.waitOutput("focused"));
    ASSERT_EQ(x_->xdotool({"key", "alt+Tab"}), 0);
    ASSERT_EQ(x_->xdotool({"type", "abc"}), 0);
    ASSERT_EQ(x_->xdotool({"mousemove", "50", "50", "click", "1"}), 0);
    EXPECT_FALSE(KeyboardFree()) << "another client's XGrabKeyboard succeeded under the saver";
    EXPECT_TRUE(saver.running());

    // Once the saver has ended, the next key reaches the counter: every earlier event has been
    // delivered by then, and none of them was the counter's.
    saver.stop();
    ASSERT_EQ(x_->xdotool({"type", "z"}), 0);
    ASSERT_TRUE(counter.waitOutput("key 2"));
    EXPECT_EQ(CountOf(counter.output(), "key "), 2) << counter.output();
    EXPECT_EQ(CountOf(counter.output(), "button "), 0) << counter.output();
}

struct HeldElsewhere {
    const char* name;
    int holdMs;  // another client holds keyboard and pointer this long from the start
    bool protectedSaver;
    bool saverEnds;  // with exit value 3 and the reason; else it holds the keyboard afterwards
};

class HeldElsewhereTest : public InputHoldTest, public ::testing::WithParamInterface<HeldElsewhere> {};

TEST_P(HeldElsewhereTest, TheSaverTakesTheKeyboardWhenFreedOrEndsWhenItMustHaveIt) {
    const HeldElsewhere& c = GetParam();
    LogIn();
    Protect(c.protectedSaver);
    Child& holder = witness("holder", {"hold", std::to_string(c.holdMs)}, "held");
    Child& saver = start("saver", {"driftwhorl", "/s"});
    if (c.saverEnds) {
        const std::optional<int> exit = saver.waitExit(kBound);
        ASSERT_TRUE(exit.has_value()) << saver.output();
        EXPECT_EQ(*exit, 3);
        EXPECT_NE(saver.output().find("cannot hold the keyboard for 4 s (another X client holds the keyboard)"),
                  std::string::npos)
            << saver.output();
        EXPECT_FALSE(holder.output().find("released") != std::string::npos)
            << "it ended only after the grab was released";
        return;
    }
    ASSERT_TRUE(holder.waitOutput("released"));
    EXPECT_TRUE(testsupport::WaitFor([&] { return !KeyboardFree(); }, kBound))
        << "the saver did not take the keyboard once it was free";
    EXPECT_TRUE(saver.running()) << saver.output();
    saver.stop();
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldElsewhereTest,
                         ::testing::Values(HeldElsewhere{"protected_short_hold", 1500, true, false},
                                           HeldElsewhere{"protected_long_hold", 8000, true, true},
                                           HeldElsewhere{"unprotected_long_hold", 8000, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace desktop
