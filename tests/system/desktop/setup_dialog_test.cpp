// `driftwhorl /c` on the user's desktop, under real window managers and under none: the setup
// dialog is an X window of the dialog's size, centred, with the root around it left as it was;
// the keyboard and the mouse answer it; a box it opens is an X window of its own.
#include <cstdio>
#include <sstream>

#include "desktop_fixture.h"
#include "platform/video/png_file.h"

namespace desktop {
namespace {

// Where a window is on the root window (its client area, without a manager's frame).
struct Placed {
    int x = 0, y = 0, width = 0, height = 0;
};

constexpr int kScreenWidth = 640;  // the fixture's X screen
constexpr int kScreenHeight = 480;
constexpr uint32_t kWhite = 0x00FFFFFF;

class SetupDialogTest : public ManagedDesktopTest {
protected:
    // The viewable windows named `title`, as the second client sees them.
    std::vector<Placed> Named(const std::string& title) {
        Child& witness = start("named" + std::to_string(++queries_), {"dwxwitness", "named", title});
        std::vector<Placed> found;
        if (!witness.waitExit(5000)) return found;  // asked again by the caller's wait
        std::istringstream lines(witness.output());
        for (std::string line; std::getline(lines, line);) {
            Placed p;
            if (std::sscanf(line.c_str(), "at %d %d %d %d", &p.x, &p.y, &p.width, &p.height) == 4) found.push_back(p);
        }
        return found;
    }
    // Waits for exactly one window named `title` and says where it is.
    Placed WaitForOne(const std::string& title) {
        Placed placed;
        size_t count = 0;
        EXPECT_TRUE(testsupport::WaitFor(
            [&] {
                const auto found = Named(title);
                count = found.size();
                if (found.size() == 1) placed = found[0];
                return found.size() == 1;
            },
            kBound))
            << "no single window \"" << title << "\" (" << count << " at the end)";
        return placed;
    }

    // The share of white pixels of the screen outside `box` widened by a manager's frame, and
    // the share inside the box.
    std::pair<double, double> WhiteOutsideAndInside(const Placed& box) {
        const auto picture = x_->screenshot(file("screen.png"));
        if (!picture) return {0, 1};
        long outside = 0, outsideWhite = 0, inside = 0, insideWhite = 0;
        for (int y = 0; y < picture->height; ++y)
            for (int x = 0; x < picture->width; ++x) {
                const bool white = picture->pixels[static_cast<size_t>(y) * picture->width + x] == kWhite;
                const bool in = x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
                const bool frame =
                    x >= box.x - 12 && x < box.x + box.width + 12 && y >= box.y - 40 && y < box.y + box.height + 12;
                if (in) {
                    ++inside;
                    insideWhite += white;
                } else if (!frame) {
                    ++outside;
                    outsideWhite += white;
                }
            }
        return {outside ? static_cast<double>(outsideWhite) / outside : 0,
                inside ? static_cast<double>(insideWhite) / inside : 1};
    }

    // A point of the setup dialog given in its dialog units (190 x 194 for the client area),
    // from the window's size; near enough to hit a button.
    static std::vector<std::string> At(const Placed& dialog, int unitX, int unitY) {
        constexpr int kFrame = 4;
        constexpr int kCaption = 19;
        const int clientWidth = dialog.width - 2 * kFrame;
        const int clientHeight = dialog.height - 2 * kFrame - kCaption;
        return {"mousemove", std::to_string(dialog.x + kFrame + unitX * clientWidth / 190),
                std::to_string(dialog.y + kFrame + kCaption + unitY * clientHeight / 194)};
    }

    int queries_ = 0;
};

TEST_P(SetupDialogTest, IsADialogWindowOnTheDesktopThatTheKeyboardAnswers) {
    Child& setup = start("setup", {"driftwhorl", "/c"});
    const Placed dialog = WaitForOne("Driftwhorl Setup");
    ASSERT_FALSE(HasFailure()) << setup.output();
    // The dialog's size, not the screen's, centred as the dialog manager places it (a manager
    // may add its frame or title bar around it).
    EXPECT_GT(dialog.width, 200);
    EXPECT_LT(dialog.width, kScreenWidth - 100);
    EXPECT_GT(dialog.height, 200);
    EXPECT_LT(dialog.height, kScreenHeight - 100);
    EXPECT_NEAR(dialog.x + dialog.width / 2, kScreenWidth / 2, 12);
    EXPECT_NEAR(dialog.y + dialog.height / 2, kScreenHeight / 2, 40);
    // The root around it stays white; the dialog is drawn in its window.
    std::pair<double, double> white;
    EXPECT_TRUE(testsupport::WaitFor(
        [&] {
            white = WhiteOutsideAndInside(dialog);
            return white.first > 0.99 && white.second < 0.4;
        },
        kBound))
        << "white outside " << white.first << ", inside " << white.second;

    // Esc is Cancel: the dialog ends with 1 and saves nothing. (The pointer over the dialog, as
    // a person has it where the keyboard follows the pointer.)
    ASSERT_EQ(x_->xdotool({"mousemove", std::to_string(dialog.x + dialog.width / 2),
                           std::to_string(dialog.y + dialog.height / 2), "key", "Escape"}),
              0);
    const std::optional<int> exit = setup.waitExit(kBound);
    ASSERT_TRUE(exit.has_value()) << "Esc did not end the setup";
    EXPECT_EQ(*exit, 1) << setup.output();
    EXPECT_EQ(ReadFile(windows_ + "/CONTROL.INI").find("Message="), std::string::npos);
}

TEST_P(SetupDialogTest, ItsAboutBoxIsAWindowOfItsOwnAndOkTakesAClick) {
    Child& setup = start("setup", {"driftwhorl", "/c"});
    const Placed dialog = WaitForOne("Driftwhorl Setup");
    ASSERT_FALSE(HasFailure()) << setup.output();

    // Alt+A opens the About box: a second window, of the box's size, the dialog still there.
    ASSERT_EQ(x_->xdotool({"mousemove", std::to_string(dialog.x + dialog.width / 2),
                           std::to_string(dialog.y + dialog.height / 2), "key", "alt+a"}),
              0);
    const Placed about = WaitForOne("About Driftwhorl");
    ASSERT_FALSE(HasFailure()) << setup.output();
    EXPECT_LT(about.width, dialog.width);
    EXPECT_EQ(Named("Driftwhorl Setup").size(), 1u);
    // Its OK by a click; the box goes and the dialog stays.
    ASSERT_EQ(x_->xdotool({"mousemove", std::to_string(about.x + about.width / 2),
                           std::to_string(about.y + about.height - 22), "click", "1"}),
              0);
    EXPECT_TRUE(testsupport::WaitFor([&] { return Named("About Driftwhorl").empty(); }, kBound))
        << "the About box stayed";
    EXPECT_TRUE(setup.running());

    // The dialog's OK by a click: the settings are saved and the setup ends with 1.
    std::vector<std::string> ok = At(dialog, 40, 181);
    ok.insert(ok.end(), {"click", "1"});
    ASSERT_EQ(x_->xdotool(ok), 0);
    const std::optional<int> exit = setup.waitExit(kBound);
    ASSERT_TRUE(exit.has_value()) << "a click on OK did not end the setup";
    EXPECT_EQ(*exit, 1) << setup.output();
    EXPECT_NE(ReadFile(windows_ + "/CONTROL.INI").find("Message="), std::string::npos) << "OK saved nothing";
}

TEST_P(SetupDialogTest, AMessageBoxOverANestedDialogIsAWindowOfItsOwn) {
    Child& setup = start("setup", {"driftwhorl", "/c"});
    const Placed dialog = WaitForOne("Driftwhorl Setup");
    ASSERT_FALSE(HasFailure()) << setup.output();
    const std::string overDialog[] = {"mousemove", std::to_string(dialog.x + dialog.width / 2),
                                      std::to_string(dialog.y + 8)};

    // Set Password... (Alt+S), two new passwords that differ: the box that says so is a third
    // window, over the Change Password dialog, which has the box's caption too.
    ASSERT_EQ(x_->xdotool({overDialog[0], overDialog[1], overDialog[2], "key", "alt+s"}), 0);
    const Placed change = WaitForOne("Change Password");
    ASSERT_FALSE(HasFailure()) << setup.output();
    ASSERT_EQ(x_->xdotool({"mousemove", std::to_string(change.x + change.width / 2), std::to_string(change.y + 8),
                           "type", "--delay", "40", "first1"}),
              0);
    ASSERT_EQ(x_->xdotool({"key", "Tab", "type", "--delay", "40", "second2"}), 0);
    ASSERT_EQ(x_->xdotool({"key", "Return"}), 0);
    std::vector<Placed> named;
    EXPECT_TRUE(testsupport::WaitFor(
        [&] {
            named = Named("Change Password");
            return named.size() == 2;
        },
        kBound))
        << "no message box of its own over the Change Password dialog";
    if (named.size() == 2) {
        EXPECT_NE(named[0].width * 10000 + named[0].height, named[1].width * 10000 + named[1].height)
            << "the box has the dialog's size";
    }
    EXPECT_EQ(Named("Driftwhorl Setup").size(), 1u);

    // Enter answers the box, Esc the Change Password dialog, Esc the setup.
    ASSERT_EQ(x_->xdotool({"key", "Return"}), 0);
    EXPECT_TRUE(testsupport::WaitFor([&] { return Named("Change Password").size() == 1; }, kBound));
    ASSERT_EQ(x_->xdotool({"key", "Escape"}), 0);
    EXPECT_TRUE(testsupport::WaitFor([&] { return Named("Change Password").empty(); }, kBound));
    ASSERT_EQ(x_->xdotool({overDialog[0], overDialog[1], overDialog[2], "key", "Escape"}), 0);
    const std::optional<int> exit = setup.waitExit(kBound);
    ASSERT_TRUE(exit.has_value()) << "Esc did not end the setup";
    EXPECT_EQ(*exit, 1) << setup.output();
}

TEST_P(SetupDialogTest, MovesByItsCaptionAndClosesAsCancelUnderAManagerThatDoesBoth) {
    if (std::string(GetParam().name) != "openbox") GTEST_SKIP() << "openbox moves and closes on request";
    Child& setup = start("setup", {"driftwhorl", "/c"});
    const Placed dialog = WaitForOne("Driftwhorl Setup");
    ASSERT_FALSE(HasFailure()) << setup.output();

    // A drag of its own caption moves the window; the dialog then knows where it is: a click
    // on the About button where it now stands opens the box.
    const int grabX = dialog.x + dialog.width / 2;
    const int grabY = dialog.y + 12;
    ASSERT_EQ(
        x_->xdotool({"mousemove", std::to_string(grabX), std::to_string(grabY), "mousedown", "1", "sleep", "0.3",
                     "mousemove", std::to_string(grabX + 20), std::to_string(grabY + 15), "sleep", "0.3", "mousemove",
                     std::to_string(grabX + 40), std::to_string(grabY + 30), "sleep", "0.3", "mouseup", "1"}),
        0);
    Placed moved;
    EXPECT_TRUE(testsupport::WaitFor(
        [&] {
            const auto found = Named("Driftwhorl Setup");
            if (found.size() == 1) moved = found[0];
            return moved.x == dialog.x + 40 && moved.y == dialog.y + 30;
        },
        kBound))
        << "the dialog is at " << moved.x << "," << moved.y << ", was at " << dialog.x << "," << dialog.y;
    std::vector<std::string> about = At(moved, 95, 181);
    about.insert(about.end(), {"click", "1"});
    ASSERT_EQ(x_->xdotool(about), 0);
    WaitForOne("About Driftwhorl");
    ASSERT_FALSE(HasFailure()) << "a click on the moved dialog's About button missed it";
    ASSERT_EQ(x_->xdotool({"key", "Return"}), 0);
    EXPECT_TRUE(testsupport::WaitFor([&] { return Named("About Driftwhorl").empty(); }, kBound));

    // The manager's close (Alt+F4) is the dialog's Close: Cancel, nothing saved.
    ASSERT_EQ(x_->xdotool({"mousemove", std::to_string(moved.x + moved.width / 2),
                           std::to_string(moved.y + moved.height / 2), "key", "alt+F4"}),
              0);
    const std::optional<int> exit = setup.waitExit(kBound);
    ASSERT_TRUE(exit.has_value()) << "the manager's close did not end the setup";
    EXPECT_EQ(*exit, 1) << setup.output();
    EXPECT_EQ(ReadFile(windows_ + "/CONTROL.INI").find("Message="), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Managers, SetupDialogTest, EveryManager(), ManagerName);

}  // namespace
}  // namespace desktop
