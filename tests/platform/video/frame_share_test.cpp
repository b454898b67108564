#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/video/frame_share.h"
#include "platform/video/surface.h"

namespace dw::video {
namespace {

void Paint(Surface& surface, uint32_t pixel) {
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x) surface.row(y)[x] = pixel;
}

// A reader of the same size gets the frame, and logs as changed only the rows that changed, so
// that a module showing another's frames sends its X server those rows, not the whole frame.
TEST(FrameShare, AReaderLogsOnlyTheRowsThatChanged) {
    const std::string name = "/dw-frame-share-test-" + std::to_string(::getpid());
    FrameShare publisher;
    ASSERT_TRUE(publisher.publishTo(name, 64, 48));
    Surface frame(64, 48);
    Paint(frame, 0x00112233);
    publisher.publish(frame);

    FrameShare reader;
    Surface shown(64, 48);
    Paint(shown, 0);
    ASSERT_TRUE(reader.readNewer(name, shown));
    EXPECT_EQ(std::as_const(shown).row(47)[63], 0x00112233u);
    EXPECT_FALSE(reader.readNewer(name, shown)) << "nothing newer";

    // The screen takes the first frame whole (painting it counted as an untracked write).
    std::vector<PixelRect> first;
    shown.changesSince(0, first);
    const uint64_t before = shown.changeSerial();
    for (int y : {5, 6, 30}) frame.row(y)[10] = 0x00FFFFFF;
    const std::vector<PixelRect> changed{{10, 5, 11, 7}, {10, 30, 11, 31}};
    publisher.publish(frame, &changed);
    ASSERT_TRUE(reader.readNewer(name, shown));
    const Surface& seen = shown;  // read without counting as a write
    EXPECT_EQ(seen.row(6)[10], 0x00FFFFFFu);
    EXPECT_EQ(seen.row(30)[10], 0x00FFFFFFu);
    std::vector<PixelRect> logged;
    ASSERT_TRUE(shown.changesSince(before, logged));
    EXPECT_EQ(logged, (std::vector<PixelRect>{{0, 5, 64, 7}, {0, 30, 64, 31}}));
    FrameShare::Remove(name);
}

}  // namespace
}  // namespace dw::video
