/*
 * Composes small solid-colour surfaces onto a target a few pixels wide and compares the result,
 * drawn as a grid of letters, with the picture expected. Fill prepares the surfaces, and Picture
 * turns pixels into text so that a failed comparison shows where each layer landed. The cases
 * cover drawing order, clipping and layers that contribute nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/video/compositor.h"

namespace dw::video {
namespace {

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;

void Fill(Surface& surface, uint32_t color) {
    std::fill_n(surface.pixels(), static_cast<size_t>(surface.width()) * surface.height(), color);
}

// The target as a grid of letters: '.' background, 'R', 'G', 'B', '?' anything else.
std::string Picture(const Surface& target) {
    std::string out;
    for (int y = 0; y < target.height(); ++y) {
        for (int x = 0; x < target.width(); ++x) {
            switch (target.row(y)[x]) {
            case kDesktopColor: out += '.'; break;
            case kRed: out += 'R'; break;
            case kGreen: out += 'G'; break;
            case kBlue: out += 'B'; break;
            default: out += '?';
            }
        }
        out += '\n';
    }
    return out;
}

TEST(ComposeLayers, DrawsBottomFirstAndClipsAtEveryEdge) {
    Surface target(6, 4);
    Fill(target, 0x123456);  // stale pixels that the background must replace
    Surface red(3, 3), green(3, 2), blue(2, 2);
    Fill(red, kRed);
    Fill(green, kGreen);
    Fill(blue, kBlue);
    // Red hangs off the top left, green overlaps red, blue hangs off the bottom right.
    ComposeLayers({{&red, -1, -1}, {&green, 1, 1}, {&blue, 5, 3}, {nullptr, 0, 0}}, kDesktopColor, target);
    // Green at (1,1) covers columns 1 to 3 of rows 1 and 2, so it takes red's pixel at (1,1). The
    // null surface is skipped.
    EXPECT_EQ(Picture(target),
              "RR....\n"
              "RGGG..\n"
              ".GGG..\n"
              ".....B\n");
}

TEST(ComposeLayers, LayersEntirelyOutsideOrFarAwayChangeNothing) {
    Surface target(4, 2);
    Surface red(3, 3);
    Fill(red, kRed);
    // The first three just miss the 4 by 2 target: red is 3 wide, so at x = -3 it ends before
    // column 0. The last lies 647 short of the int limit, where clipping sums come close to
    // overflow.
    ComposeLayers({{&red, 4, 0}, {&red, 0, 2}, {&red, -3, 0}, {&red, 2147483000, -2147483000}}, kDesktopColor, target);
    EXPECT_EQ(Picture(target), "....\n....\n");
}

TEST(ComposeLayers, ALayerCoveringTheScreenHidesEverythingBelowIt) {
    Surface target(3, 2);
    Surface big(5, 4), blue(1, 1), green(1, 1);
    Fill(big, kRed);
    Fill(blue, kBlue);
    Fill(green, kGreen);
    ComposeLayers({{&blue, 0, 0}, {&big, -1, -1}, {&green, 2, 1}}, kDesktopColor, target);
    EXPECT_EQ(Picture(target), "RRR\nRRG\n");
}

}  // namespace
}  // namespace dw::video
