// `driftwhorl /s` under real window managers and under none: its window covers the whole
// screen (no title bar, no strip left uncovered), a pointer moved by a pixel or two does not end
// it, a move of more than three pixels does, and the pointer stays where the user put it.
#include <cstdio>

#include "desktop_fixture.h"
#include "platform/video/png_file.h"

namespace desktop {
namespace {

class WindowManagerTest : public ManagedDesktopTest {
protected:
    // The share of black pixels in the rows from `top` to `bottom` of the whole X screen.
    double BlackShare(int top, int bottom) {
        const auto picture = x_->screenshot(file("screen.png"));
        if (!picture) return 0;
        int black = 0;
        int all = 0;
        for (int y = top; y < std::min(bottom, picture->height); ++y)
            for (int x = 0; x < picture->width; ++x) {
                ++all;
                if (picture->pixels[static_cast<size_t>(y) * picture->width + x] == 0) ++black;
            }
        return all ? static_cast<double>(black) / all : 0;
    }

    // Where the pointer is on the screen.
    std::pair<int, int> PointerAt(const std::string& name) {
        Child& witness = start(name, {"dwxwitness", "pointer"});
        EXPECT_TRUE(witness.waitOutput("pointer "));
        int x = -1;
        int y = -1;
        const std::string out = witness.output();
        std::sscanf(out.c_str() + out.find("pointer "), "pointer %d %d", &x, &y);
        return {x, y};
    }
};

TEST_P(WindowManagerTest, TheSaverCoversTheScreenAndEndsOnlyOnAMoveOfMoreThanThreePixels) {
    ASSERT_EQ(x_->xdotool({"mousemove", "300", "200"}), 0);
    Child& saver = start("saver", {"driftwhorl", "/s"});
    // Black from the top row to the bottom one: a title bar, or a window the manager moved
    // down, leaves rows of another colour (the root is white).
    EXPECT_TRUE(testsupport::WaitFor(
        [&] { return BlackShare(0, 24) > 0.75 && BlackShare(456, 480) > 0.75 && BlackShare(0, 480) > 0.8; }, kBound))
        << "top " << BlackShare(0, 24) << ", bottom " << BlackShare(456, 480) << ", all " << BlackShare(0, 480);
    ASSERT_TRUE(testsupport::WaitFor(
        [&] {
            return x_->run({Program("dwxwitness"), "trygrab"}) != 0;
        },
        kBound))
        << "the saver never held the keyboard";

    // One pixel, then one more: within the three pixels the saver keeps running. (A wrong
    // anchor shows at the first move, which the saver handles as soon as it comes.)
    ASSERT_EQ(x_->xdotool({"mousemove", "301", "200"}), 0);
    ASSERT_EQ(x_->xdotool({"mousemove", "301", "201"}), 0);
    EXPECT_FALSE(saver.waitExit(1500).has_value()) << "a move of 2 pixels ended the saver: " << saver.output();

    ASSERT_EQ(x_->xdotool({"mousemove", "310", "205"}), 0);
    const std::optional<int> exit = saver.waitExit(kBound);
    ASSERT_TRUE(exit.has_value()) << "a move of 14 pixels did not end the saver";
    EXPECT_EQ(*exit, 0) << saver.output();
    EXPECT_EQ(PointerAt("pointer"), std::make_pair(310, 205)) << "the saver moved the pointer";
}

INSTANTIATE_TEST_SUITE_P(Managers, WindowManagerTest, EveryManager(), ManagerName);

}  // namespace
}  // namespace desktop
