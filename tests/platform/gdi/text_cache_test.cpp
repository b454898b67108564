// DrawText's cache of rendered text: a label drawn from the cache must be the label drawn
// glyph by glyph, whatever the format, colour and clipping; and the cache stays bounded.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "platform/gdi/text_cache.h"
#include "gdi_test_support.h"
#include "platform/video/damage.h"

namespace {

struct Case {
    const char* text;
    UINT format;
    RECT rect;
    bool underline;
};

// Draws `c` into a fresh grey bitmap in `colour`.
std::vector<COLORREF> Drawn(const Case& c, COLORREF colour, int* height) {
    gditest::ColorDc dc(120, 60, RGB(128, 128, 128));
    LOGFONT lf{};
    lf.lfHeight = 13;
    lf.lfUnderline = c.underline ? 1 : 0;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::strcpy(lf.lfFaceName, "MS Sans Serif");
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ former = SelectObject(dc.dc(), font);
    SetBkMode(dc.dc(), TRANSPARENT);
    SetTextColor(dc.dc(), colour);
    RECT r = c.rect;
    *height = DrawText(dc.dc(), c.text, -1, &r, c.format);
    SelectObject(dc.dc(), former);
    DeleteObject(font);
    return dc.pixels();
}

TEST(DrawTextCache, TextFromTheCacheIsTheTextDrawnGlyphByGlyph) {
    const Case cases[] = {
        {"SIM001 (2)", DT_SINGLELINE | DT_VCENTER | DT_LEFT, {4, 10, 60, 30}, false},
        {"Lunch at noon?", DT_CENTER | DT_VCENTER | DT_SINGLELINE, {10, 5, 110, 25}, false},
        {"cut at the right edge", DT_SINGLELINE | DT_RIGHT, {90, 40, 150, 58}, false},  // off the bitmap
        {"hanging off the top", DT_SINGLELINE | DT_BOTTOM, {-20, -8, 70, 6}, false},
        {"&Prefix and underline", DT_LEFT, {2, 2, 118, 30}, true},
        {"words that wrap onto more lines", DT_WORDBREAK | DT_CENTER, {0, 0, 60, 60}, false},
        {"tab\tstops", DT_EXPANDTABS | DT_SINGLELINE, {0, 20, 120, 40}, false},
        {"", DT_SINGLELINE, {0, 0, 50, 20}, false},
    };
    for (const Case& c : cases) {
        int expectedHeight = 0, missHeight = 0, hitHeight = 0, recolouredHeight = 0;
        dw::video::SetDamageTracking(false);  // drawn glyph by glyph, no cache
        const auto black = Drawn(c, RGB(0, 0, 0), &expectedHeight);
        const auto red = Drawn(c, RGB(255, 0, 0), &expectedHeight);
        dw::video::SetDamageTracking(true);
        dw::gdi::DrawTextCache().clear();
        EXPECT_EQ(Drawn(c, RGB(0, 0, 0), &missHeight), black) << c.text << " (rendered for the cache)";
        EXPECT_EQ(Drawn(c, RGB(0, 0, 0), &hitHeight), black) << c.text << " (from the cache)";
        EXPECT_EQ(Drawn(c, RGB(255, 0, 0), &recolouredHeight), red) << c.text << " (from the cache, red)";
        EXPECT_EQ(missHeight, expectedHeight) << c.text;
        EXPECT_EQ(hitHeight, expectedHeight) << c.text;
        EXPECT_EQ(recolouredHeight, expectedHeight) << c.text;
    }
    EXPECT_GT(dw::gdi::DrawTextCache().entries(), 0u);
}

TEST(DrawTextCache, StaysWithinItsBoundsDroppingTheLeastRecentlyUsed) {
    using dw::gdi::TextCache;
    TextCache cache;
    auto key = [](int i) { return TextCache::Key(nullptr, false, false, 0, 10, 10, "label " + std::to_string(i)); };
    for (int i = 0; i < static_cast<int>(TextCache::kMaxEntries) + 50; ++i) {
        dw::gdi::RenderedText text;
        text.spans = {{0, 0, 1}};
        text.height = i;
        cache.insert(key(i), std::move(text));
        if (i == 1000) {
            ASSERT_NE(cache.find(key(0)), nullptr);  // used again: kept longer
        }
    }
    EXPECT_EQ(cache.entries(), TextCache::kMaxEntries);
    EXPECT_NE(cache.find(key(0)), nullptr);
    EXPECT_EQ(cache.find(key(1)), nullptr);
    // Every entry left is still found after the evictions made room in the table.
    for (int i = 51; i < static_cast<int>(TextCache::kMaxEntries) + 50; ++i) {
        const dw::gdi::RenderedText* found = cache.find(key(i));
        ASSERT_NE(found, nullptr) << i;
        EXPECT_EQ(found->height, i);
    }
    ASSERT_NE(cache.find(key(TextCache::kMaxEntries + 49)), nullptr);
    EXPECT_EQ(cache.find(key(TextCache::kMaxEntries + 49))->height, static_cast<int>(TextCache::kMaxEntries) + 49);

    // Large renderings are bounded by bytes before the entry count is reached.
    dw::gdi::RenderedText big;
    big.spans.assign(100000, {0, 0, 1});
    for (int i = 0; i < 100; ++i) cache.insert(key(100000 + i), big);
    EXPECT_LE(cache.bytes(), TextCache::kMaxBytes);
}

}  // namespace
