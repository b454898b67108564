// Damage tracking in surfaces and the compositor: whatever is skipped, the pixels must be what
// the straightforward operations give.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "platform/video/compositor.h"
#include "platform/video/surface.h"

namespace dw::video {
namespace {

// A surface and a plain copy of what its pixels must be.
struct Modelled {
    std::unique_ptr<Surface> surface;
    std::vector<uint32_t> model;

    Modelled(int w, int h) { remake(w, h); }
    void remake(int w, int h) {
        // The old surface goes first, so that its buffer is back in the pool when the new one asks
        // for the same size. Assigning directly would build the new surface while the old one
        // still held the buffer.
        surface.reset();
        surface = std::make_unique<Surface>(w, h);
        // A new surface holds whatever its buffer held; what is known of it must still hold.
        const Surface& s = *surface;
        model.assign(s.pixels(), s.pixels() + static_cast<size_t>(w) * h);
    }
    uint32_t& at(int x, int y) { return model[static_cast<size_t>(y) * surface->width() + x]; }
    bool matches() const {
        const Surface& s = *surface;
        return std::equal(model.begin(), model.end(), s.pixels());
    }
};

PixelRect RandomRect(std::mt19937& rng, int w, int h) {
    // Both ends are included, so an edge can lie at w or h, one past the last pixel, and two equal
    // picks give an empty rectangle.
    std::uniform_int_distribution<int> xs(0, w), ys(0, h);
    int a = xs(rng), b = xs(rng), c = ys(rng), d = ys(rng);
    // One in six covers the whole surface, because whole fills and whole copies have shortcuts of
    // their own that random corners would hardly ever reach.
    if (rng() % 6 == 0) return {0, 0, w, h};
    return {std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)};
}

TEST(Damage, SurfacesAndTheCompositorGiveThePixelsOfPlainOperations) {
    constexpr int kW = 40, kH = 30;
    TrimSurfacePool();
    // A fixed seed, so that a failure at some step comes back at the same step on the next run.
    std::mt19937 rng(1234);
    std::vector<Modelled> s;
    for (int i = 0; i < 3; ++i) s.emplace_back(kW, kH);
    for (auto& m : s) {
        m.surface->fill(m.surface->bounds(), 0);
        std::fill(m.model.begin(), m.model.end(), 0u);
    }
    Surface screen(50, 40), reference(50, 40);
    Compositor compositor;
    const uint32_t colours[] = {0, 0, 0, 0x00FF00, 0xFFFFFF};  // mostly the background colour
    for (int step = 0; step < 3000; ++step) {
        Modelled& m = s[rng() % s.size()];
        Surface& d = *m.surface;
        const PixelRect r = RandomRect(rng, kW, kH);
        const uint32_t colour = colours[rng() % 5];
        const int op = static_cast<int>(rng() % 6);
        switch (op) {
        case 0:  // a fill
            d.fill(r, colour);
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) m.at(x, y) = colour;
            break;
        case 1: {  // drawing that says where
            // A new colour at each step, from 0x100 to 0xCB7, so a stale pixel cannot happen to
            // equal the right one.
            const uint32_t ink = 0x100 + step;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; x += 2) d.drawRow(y)[x] = ink, m.at(x, y) = ink;
            // Reported after the pixels are written. The rectangle covers every column though only
            // every other one was drawn: a report may claim more than was changed, but not less.
            d.drawn(r);
            break;
        }
        case 2: {  // a copy from another surface, shifted
            // Adding 1 or 2 to the index modulo 3 picks one of the other two surfaces, never the
            // target itself: from index 2 it gives 0 or 1.
            Modelled& from = s[(&m - s.data() + 1 + rng() % 2) % s.size()];
            const int dx = static_cast<int>(rng() % 7) - 3, dy = static_cast<int>(rng() % 7) - 3;
            // Keeps only the target pixels whose source lies inside the other surface. With dx = 3
            // the right edge is at most 37, so the source is read up to column 40 and no further.
            const PixelRect c = r.intersect(PixelRect{0, 0, kW, kH}.offset(-dx, -dy));
            if (c.empty()) break;
            d.copy(c, *from.surface, c.left + dx, c.top + dy);
            for (int y = c.top; y < c.bottom; ++y)
                for (int x = c.left; x < c.right; ++x) m.at(x, y) = from.at(x + dx, y + dy);
            break;
        }
        case 3:  // untracked writing
            if (rng() % 4 == 0) {
                const int x = static_cast<int>(rng() % kW), y = static_cast<int>(rng() % kH);
                d.row(y)[x] = 0x77, m.at(x, y) = 0x77;
            }
            break;
        case 4:  // deleted and made again, as the frame bitmap is every frame
            if (rng() % 3 == 0) m.remake(kW, kH);
            break;
        default: break;
        }
        // All three are checked, not just the one written, because a copy can leave two surfaces
        // sharing pixels and a write to one must not show in the other.
        for (size_t i = 0; i < s.size(); ++i)
            ASSERT_TRUE(s[i].matches()) << "surface " << i << " after step " << step << " op " << op;
        // Composing on every third step lets changes from several operations pile up. The
        // compositor keeps its state and its screen between calls, while the reference is composed
        // in full each time.
        if (step % 3 == 0) {
            const std::vector<Layer> layers{
                {s[0].surface.get(), 0, 0}, {s[1].surface.get(), 15, 12}, {s[2].surface.get(), -5, 20}};
            compositor.compose(layers, kDesktopColor, screen);
            // Surface 1 hangs off the right and bottom of the 50 by 40 screen and surface 2 off
            // the left and bottom, so damage is also clipped there.
            ComposeLayers(layers, kDesktopColor, reference);
            const Surface& a = screen;
            const Surface& b = reference;
            ASSERT_TRUE(std::equal(a.pixels(), a.pixels() + 50 * 40, b.pixels())) << "screen after step " << step;
        }
    }
}

std::vector<PixelRect> ChangesSince(const Surface& s, uint64_t serial) {
    std::vector<PixelRect> out;
    // A false return fails the test here, but as an EXPECT it still lets the caller compare the
    // list.
    EXPECT_TRUE(s.changesSince(serial, out));
    return out;
}

long Area(const std::vector<PixelRect>& rects) {
    long total = 0;
    // Overlaps are counted twice, so an exact total also shows that no pixel was reported more
    // than once.
    for (const PixelRect& r : rects) total += r.area();
    return total;
}

TEST(Damage, AWholeFillOfABitmapAlreadyThatColourTouchesOnlyWhatWasDrawn) {
    TrimSurfacePool();
    const PixelRect icon{10, 20, 42, 52};
    {
        Surface frame(300, 200);
        frame.fill(frame.bounds(), 0);
        frame.fill(icon, 0x123456);
        const uint64_t before = frame.changeSerial();
        frame.fill(frame.bounds(), 0);
        // The fill names all 300 by 200 pixels, yet the log holds just the 32 by 32 icon, the only
        // part that was not 0 already.
        EXPECT_EQ(ChangesSince(frame, before), std::vector<PixelRect>{icon});
        // Left in the buffer on purpose: the frame dies at the end of this block with these pixels
        // still coloured.
        frame.fill(icon.offset(1, 1), 0xABCDEF);
    }
    // Deleted and made again: the buffer comes back with what is known of it.
    Surface again(300, 200);
    const uint64_t before = again.changeSerial();
    again.fill(again.bounds(), 0);
    EXPECT_EQ(ChangesSince(again, before), std::vector<PixelRect>{icon.offset(1, 1)});
    const Surface& pixels = again;
    EXPECT_TRUE(std::all_of(pixels.pixels(), pixels.pixels() + 300 * 200, [](uint32_t p) { return p == 0; }));
}

TEST(Damage, ATransferCopiesOnlyRowsThatDiffer) {
    Surface frame(300, 200), window(300, 200);
    frame.fill(frame.bounds(), 0);
    window.fill(window.bounds(), 0);
    const PixelRect icon{100, 50, 132, 82};
    frame.fill(icon, 0x00FF00);
    window.copy(window.bounds(), frame, 0, 0);
    // Next frame: the icon moved one pixel down; only the rows where the two frames differ
    // (the first and the last) change on the window.
    frame.fill(frame.bounds(), 0);
    frame.fill(icon.offset(0, 1), 0x00FF00);
    const uint64_t before = window.changeSerial();
    window.copy(window.bounds(), frame, 0, 0);
    const auto changed = ChangesSince(window, before);
    // The icon covered rows 50 to 81 and now covers 51 to 82. Only rows 50 and 82 differ, each
    // over the icon's 32 columns, which makes 64 pixels and not two full rows of 300.
    EXPECT_EQ(Area(changed), 2L * 32) << changed.size();
    const Surface& a = window;
    const Surface& b = frame;
    EXPECT_TRUE(std::equal(a.pixels(), a.pixels() + 300 * 200, b.pixels()));
}

TEST(Damage, AWholeTransferSharesPixelsUntilEitherSideIsWritten) {
    TrimSurfacePool();
    auto pixelsOf = [](const Surface& s) {
        return std::vector<uint32_t>(s.pixels(), s.pixels() + static_cast<size_t>(s.width()) * s.height());
    };
    Surface window(64, 48);
    window.fill(window.bounds(), 0);
    // The frame is written in each way a surface can be written, after sharing, in turn.
    for (int way = 0; way < 4; ++way) {
        auto frame = std::make_unique<Surface>(64, 48);
        frame->fill(frame->bounds(), 0);
        frame->fill({5 + way, 6, 20, 30}, 0x00FF00);
        // Taken before the copy, so it is an independent record of what the window must go on
        // showing.
        const std::vector<uint32_t> shown = pixelsOf(*frame);
        window.copy(window.bounds(), *frame, 0, 0);
        EXPECT_TRUE(window.sharesPixels());
        EXPECT_EQ(pixelsOf(window), shown);
        // Each way must give the frame pixels of its own before it writes. The last one also reads
        // from the window it shares with.
        switch (way) {
        case 0: frame->fill({0, 0, 64, 48}, 0x123456); break;
        case 1: frame->drawRow(3)[3] = 0xABCDEF, frame->drawn({3, 3, 4, 4}); break;
        case 2: frame->row(40)[60] = 0x777777; break;
        default: frame->copy({0, 0, 10, 10}, window, 30, 30); break;
        }
        EXPECT_FALSE(window.sharesPixels());
        EXPECT_EQ(pixelsOf(window), shown) << "way " << way;
        // Deleting the frame after the split must not disturb the window either.
        frame.reset();
        EXPECT_EQ(pixelsOf(window), shown) << "way " << way;
    }
    // The source deleted while shared: the window keeps the pixels alone; written, it keeps
    // them apart from the next frame, which gets the window's former buffer from the pool.
    auto frame = std::make_unique<Surface>(64, 48);
    frame->fill(frame->bounds(), 0);
    frame->fill({1, 1, 9, 9}, 0xFF0000);
    window.copy(window.bounds(), *frame, 0, 0);
    const std::vector<uint32_t> shown = pixelsOf(*frame);
    frame.reset();
    EXPECT_FALSE(window.sharesPixels());
    Surface next(64, 48);
    next.fill(next.bounds(), 0);
    EXPECT_EQ(pixelsOf(window), shown);
    // If the two surfaces still had a buffer in common, this blue corner would show up in the next
    // frame.
    window.fill({0, 0, 2, 2}, 0x0000FF);
    EXPECT_TRUE(std::all_of(next.pixels(), next.pixels() + 64 * 48, [](uint32_t p) { return p == 0; }));
}

TEST(Damage, TheCompositorRedoesOnlyWhatChangedAndEverythingWhenTheLayersChange) {
    Surface window(200, 100), dialog(50, 40), screen(200, 100);
    window.fill(window.bounds(), 0);
    dialog.fill(dialog.bounds(), 0xC0C0C0);
    Compositor compositor;
    const std::vector<Layer> layers{{&window, 0, 0}, {&dialog, 20, 30}};
    // The first composition has nothing to build on, so it reports the whole screen.
    EXPECT_EQ(compositor.compose(layers, kDesktopColor, screen), std::vector<PixelRect>{screen.bounds()});
    EXPECT_TRUE(compositor.compose(layers, kDesktopColor, screen).empty()) << "nothing changed";

    window.fill({5, 5, 15, 10}, 0xFF0000);
    dialog.fill({0, 0, 4, 4}, 0x0000FF);
    auto damage = compositor.compose(layers, kDesktopColor, screen);
    // The order of the rectangles is not part of the contract, so they are sorted by top edge
    // before comparing. The dialog's {0, 0, 4, 4} comes out moved by its position (20, 30).
    std::sort(damage.begin(), damage.end(), [](auto& a, auto& b) { return a.top < b.top; });
    EXPECT_EQ(damage, (std::vector<PixelRect>{{5, 5, 15, 10}, {20, 30, 24, 34}}));

    window.pixels()[0] = 1;  // written without saying where: all of that layer
    // The window is as large as the screen, so damage to all of that layer is the full screen.
    EXPECT_EQ(compositor.compose(layers, kDesktopColor, screen), std::vector<PixelRect>{screen.bounds()});
    const std::vector<Layer> moved{{&window, 0, 0}, {&dialog, 21, 30}};
    // One pixel of movement counts as a new arrangement and redoes everything, not just the
    // dialog's old and new places.
    EXPECT_EQ(compositor.compose(moved, kDesktopColor, screen), std::vector<PixelRect>{screen.bounds()});
    EXPECT_TRUE(compositor.compose(moved, kDesktopColor, screen).empty());
}

}  // namespace
}  // namespace dw::video
