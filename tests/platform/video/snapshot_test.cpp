/*
 * Checks that frames reach a PNG file on disk, first through a whole headless screen and then
 * through the snapshot writer alone. A change is announced, the writer copies the frame under its
 * lock and writes the file in its own time, and the tests poll the file until the expected colour
 * shows. The writer's counts of copies and writes show that a burst of changes is merged. Code
 * that alters a frame directly must hold the writer's lock while doing so.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/temp_folder.h"
#include "tests/support/wait_for.h"
#include "platform/video/headless_screen.h"
#include "platform/video/png_file.h"
#include "platform/video/snapshot_writer.h"

namespace dw::video {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class SnapshotTest : public ::testing::Test {
protected:
    // Polls the snapshot until its top-left pixel is `color`, for at most ten seconds.
    bool WaitForTopLeft(uint32_t color) {
        return testsupport::WaitFor(
            [&] {
                auto picture = ReadPng(path_);
                // A file that is not there yet or cannot be read counts as "not yet", so polling
                // simply goes on.
                return picture && !picture->pixels.empty() && picture->pixels[0] == color;
            },
            10000);
    }

    std::vector<std::string> FilesInDir() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.path())) names.push_back(entry.path().filename().string());
        return names;
    }

    // Must stay ahead of path_, whose initialiser uses it.
    testsupport::TempFolder dir_{"dw-video"};
    std::string path_ = dir_.file("screen.png");
};

TEST_F(SnapshotTest, PresentedFramesReachThePngAndShutdownWritesTheLastOne) {
    ScreenConfig config;
    config.width = 40;
    config.height = 30;
    config.snapshotPath = path_;
    HeadlessScreen screen(config);
    Surface window(10, 5);
    // The colour encodes the position, so a shifted or transposed picture is noticed: (0, 0) is 7,
    // and (9, 4) is 180, 160, 7, or 0xB4A007.
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 10; ++x)
            window.row(y)[x] = static_cast<uint32_t>(0x010000 * (x * 20) + 0x000100 * (y * 40) + 7);
    }
    screen.present({{&window, 0, 0}});
    ASSERT_TRUE(WaitForTopLeft(7));

    auto picture = ReadPng(path_);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, 40);
    ASSERT_EQ(picture->height, 30);
    // The window's last pixel, then the ones just below and just right of it, which must already
    // be desktop.
    EXPECT_EQ(picture->pixels[4 * 40 + 9], window.row(4)[9]);
    EXPECT_EQ(picture->pixels[5 * 40 + 9], kDesktopColor);
    EXPECT_EQ(picture->pixels[4 * 40 + 10], kDesktopColor);

    // Within the second after a write, a new frame waits; writing the snapshot does not.
    std::fill_n(window.pixels(), 50, 0x00AA55u);
    screen.present({{&window, 0, 0}});
    // The file is read straight after this without polling, so the call may return only once the
    // new picture is in place.
    screen.writeSnapshot();
    picture = ReadPng(path_);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixels[0], 0x00AA55u);
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"screen.png"});  // no temporary left behind
}

TEST_F(SnapshotTest, WritesAtMostOnceASecondYetCatchesUpWithTheNewestFrame) {
    Surface frame(16, 16);
    SnapshotWriter writer(path_, frame);
    const auto start = Clock::now();
    uint32_t color = 0;
    for (; color < 300; ++color) {
        {
            // The lock covers both the fill and the notice, so no half-filled frame can be copied.
            // The inner block releases it before the sleep, which gives the writer its chance to
            // copy.
            const auto frameLock = writer.lockFrame();
            std::fill_n(frame.pixels(), 256, color);
            writer.frameChanged();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The newest frame arrives within about a second, with no further change to push it.
    ASSERT_TRUE(WaitForTopLeft(color - 1));
    const double total = std::chrono::duration<double>(Clock::now() - start).count();
    // One write may happen at once and then one per second: 1.7 seconds in total allow at most 2.
    EXPECT_LE(static_cast<double>(writer.writes()), total + 1.0) << "in " << seconds << " s of changes";
    // The frame is copied for each write, not for each of the 300 changes.
    EXPECT_TRUE(testsupport::WaitFor([&] { return writer.copies() == writer.writes(); }, 10000))
        << writer.copies() << " copies for " << writer.writes() << " writes";
}

TEST_F(SnapshotTest, AnUnwritablePathFailsWithoutHarm) {
    Surface frame(4, 4);
    std::fill_n(frame.pixels(), 16, 0u);
    // The folder "missing" is never created, so opening the file must fail.
    SnapshotWriter writer(dir_.file("missing/screen.png"), frame);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(writer.writeNow());
    EXPECT_FALSE(writer.writeNow());
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("DW_SNAPSHOT"), std::string::npos);
    // The first and last occurrence being the same means that two failed writes gave a single
    // message.
    EXPECT_EQ(errors.find("DW_SNAPSHOT"), errors.rfind("DW_SNAPSHOT")) << "reported once: " << errors;
    EXPECT_EQ(writer.writes(), 0u);
}

}  // namespace
}  // namespace dw::video
