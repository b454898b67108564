// The wayland screen on a real compositor (headless sway, two outputs side by side): what the
// compositor shows, read back with grim, is the screen's picture pixel for pixel, after a whole
// picture and after each of a run of frames that change only small parts of it, so that every
// buffer must be brought up to date with what changed since it was last drawn into. Skipped
// where sway and its tools are not installed or cannot be run.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "platform/video/screen.h"
#include "tests/support/sway_session.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_for.h"

namespace dw::video {
namespace {

constexpr int kBound = 20000;
constexpr int kOutputWidth = 320;
constexpr int kOutputHeight = 240;

// Points this process's Wayland clients at the session for as long as it lives.
class ClientOf {
public:
    explicit ClientOf(const testsupport::SwaySession& session) {
        for (const auto& [name, value] : session.clientEnvironment()) {
            const char* old = ::getenv(name.c_str());
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ~ClientOf() {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(WaylandScreen, TheCompositorShowsThePictureAcrossOutputsAfterEveryPartialFrame) {
    if (std::string why = testsupport::SwaySession::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    testsupport::TempFolder dir;
    testsupport::SwaySession::Options options;
    options.outputs = 2;
    options.width = kOutputWidth;
    options.height = kOutputHeight;
    options.keyboard = false;
    std::string why;
    auto sway = testsupport::SwaySession::Start(options, dir.file("sway.log"), kBound, why);
    ASSERT_TRUE(sway) << why;
    ClientOf client(*sway);

    ScreenConfig config;
    config.backend = "wayland";
    std::unique_ptr<Screen> screen = CreateScreen(config);
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->width(), 2 * kOutputWidth);
    ASSERT_EQ(screen->height(), kOutputHeight);

    // Every pixel different from its neighbours, so that a part shown from the wrong place or
    // the wrong frame shows.
    Surface window(screen->width(), screen->height());
    for (int y = 0; y < window.height(); ++y)
        for (int x = 0; x < window.width(); ++x)
            window.row(y)[x] = static_cast<uint32_t>((x * 2654435761u) ^ (y * 40503u)) & 0xFFFFFFu;

    size_t differing = 0;
    auto shows = [&] {
        InputEvent event;
        while (screen->pollInput(event)) {
        }
        auto shot = sway->screenshot(dir.file("shot.png"));
        if (!shot || shot->width != screen->width() || shot->height != screen->height()) return false;
        differing = 0;
        for (int y = 0; y < shot->height; ++y)
            for (int x = 0; x < shot->width; ++x)
                if (shot->pixels[static_cast<size_t>(y) * shot->width + x] != screen->frame().row(y)[x]) ++differing;
        return differing == 0;
    };

    screen->present({{&window, 0, 0}});
    ASSERT_TRUE(testsupport::WaitFor(shows, kBound)) << differing << " pixels differ from the first picture";
    // Small changes: on the left output, across the edge between the two, on the right one,
    // and one over the first again.
    const PixelRect changes[] = {{10, 10, 60, 40}, {300, 100, 350, 140}, {500, 200, 640, 240}, {20, 20, 30, 200}};
    uint32_t colour = 0x102030;
    for (const PixelRect& r : changes) {
        window.fill(r, colour);
        colour += 0x203040;
        screen->present({{&window, 0, 0}});
        ASSERT_TRUE(testsupport::WaitFor(shows, kBound))
            << differing << " pixels differ after the change at " << r.left << "," << r.top;
    }
    // The compositor draws only what a frame's damage names; once it draws a whole output again,
    // each buffer shows whether it holds the whole picture, not just its last change.
    ASSERT_TRUE(sway->swaymsg({"output", "*", "transform", "90"}));
    ASSERT_TRUE(sway->swaymsg({"output", "*", "transform", "normal"}));
    ASSERT_TRUE(testsupport::WaitFor(shows, kBound)) << differing << " pixels differ once the outputs are drawn anew";
}

}  // namespace
}  // namespace dw::video
