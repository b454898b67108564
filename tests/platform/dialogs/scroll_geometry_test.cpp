// The parts of a scroll bar and the thumb's travel.
#include <gtest/gtest.h>

#include "platform/controls/scroll_geometry.h"

namespace {

using dw::controls::ScrollGeometry;
using dw::controls::ScrollPart;
using dw::controls::ScrollRange;

TEST(ScrollGeometry, PartsAlongTheBar) {
    // 150 long, 16 thick, range 0..7 at 0: arrows 0..15 and 134..149, thumb 16..31.
    const ScrollGeometry g(150, 16, ScrollRange{0, 7, 0});
    ASSERT_TRUE(g.hasThumb());
    EXPECT_EQ(g.thumbStart(), 16);
    const struct {
        int along;
        ScrollPart part;
    } cases[] = {
        {0, ScrollPart::LineUp},     {15, ScrollPart::LineUp},    {16, ScrollPart::Thumb},
        {31, ScrollPart::Thumb},     {32, ScrollPart::PageDown},  {133, ScrollPart::PageDown},
        {134, ScrollPart::LineDown}, {149, ScrollPart::LineDown}, {150, ScrollPart::None},
        {-1, ScrollPart::None},
    };
    for (const auto& c : cases) EXPECT_EQ(g.hit(c.along), c.part) << c.along;
    // Two arrows and the thumb take 48 of the 150 pixels, leaving 102 of travel. At position 7 the
    // thumb starts at 16 + 102 = 118 and ends at 134, where the lower arrow begins, so 20 lies on
    // the page-up part.
    const ScrollGeometry end(150, 16, ScrollRange{0, 7, 7});
    EXPECT_EQ(end.thumbEnd(), 134);
    EXPECT_EQ(end.hit(20), ScrollPart::PageUp);
}

TEST(ScrollGeometry, ThumbTravelMapsToPositionsBothWays) {
    const ScrollGeometry g(150, 16, ScrollRange{0, 7, 3});
    // 102 pixels of travel over 7 steps.
    for (int pos = 0; pos <= 7; ++pos) EXPECT_EQ(g.positionForThumbAt(g.thumbStartFor(pos)), pos);
    EXPECT_EQ(g.positionForThumbAt(-50), 0);
    EXPECT_EQ(g.positionForThumbAt(500), 7);
    // 102 * 6 / 7 is 87 in whole numbers, so the thumb is put at 108. That is 92 pixels into its
    // travel, or 92 * 7 / 102 = 6.3 steps, which rounds to 6.
    EXPECT_EQ(g.positionForThumbAt(16 + 102 * 6 / 7 + 5), 6) << "rounded to the nearest step";
    EXPECT_EQ(g.thumbStartFor(12), g.thumbStartFor(7)) << "outside the range shows at its end";
}

TEST(ScrollGeometry, NoThumbForAnEmptyRangeOrAShortBar) {
    EXPECT_FALSE(ScrollGeometry(150, 16, ScrollRange{3, 3, 3}).hasThumb());
    // The arrows leave 40 - 32 = 8 pixels, too few for a thumb of 16. Without a thumb the gap from
    // 16 to 23 belongs to no part.
    const ScrollGeometry shortBar(40, 16, ScrollRange{0, 7, 0});
    EXPECT_FALSE(shortBar.hasThumb());
    EXPECT_EQ(shortBar.hit(20), ScrollPart::None);
    // Each arrow gets half of the 20 pixels, so they meet between 9 and 10 with no gap.
    const ScrollGeometry tiny(20, 16, ScrollRange{0, 7, 0});
    EXPECT_EQ(tiny.arrowLength(), 10) << "arrows share a bar too short for two squares";
    EXPECT_EQ(tiny.hit(9), ScrollPart::LineUp);
    EXPECT_EQ(tiny.hit(10), ScrollPart::LineDown);
}

}  // namespace
