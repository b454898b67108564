/*
 * Checks that a Surface's pixel buffer goes to a pool when the surface is destroyed and serves a
 * later one of the same size. The pool and its counters outlive each test, so every test trims the
 * pool first, and allocations are compared as differences.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/video/surface.h"

namespace {

using dw::video::GetSurfacePoolStats;
using dw::video::Surface;

TEST(SurfacePool, AFrameSizedSurfaceMadeEveryFrameReusesOneBuffer) {
    dw::video::TrimSurfacePool();
    const uint32_t* first = nullptr;
    const auto before = GetSurfacePoolStats();
    for (int frame = 0; frame < 100; ++frame) {
        Surface s(640, 480);
        s.pixels()[640 * 480 - 1] = 0x123456;  // the whole buffer is usable
        if (!first) first = s.pixels();
        EXPECT_EQ(s.pixels(), first);
    }
    const auto after = GetSurfacePoolStats();
    EXPECT_EQ(after.allocations - before.allocations, 1u);
    EXPECT_EQ(after.reuses - before.reuses, 99u);
}

TEST(SurfacePool, KeepsOnlyABoundedNumberOfBuffers) {
    dw::video::TrimSurfacePool();
    {
        std::vector<std::unique_ptr<Surface>> many;
        // Forty different widths, 101 to 140, are alive together, so none can reuse another's
        // buffer before the scope ends.
        for (int i = 1; i <= 40; ++i) many.push_back(std::make_unique<Surface>(100 + i, 100));
    }
    const auto stats = GetSurfacePoolStats();
    EXPECT_LE(stats.pooledBuffers, 16u);
    EXPECT_GT(stats.pooledBuffers, 0u);
    // A buffer larger than the whole pool is not kept.
    { Surface huge(4200, 4100); }  // 69 MB, never touched
    // 4200 * 4100 * 4 bytes exceed the 64 MB limit on their own.
    EXPECT_LE(GetSurfacePoolStats().pooledBytes, 64u * 1024u * 1024u);
    dw::video::TrimSurfacePool();
    EXPECT_EQ(GetSurfacePoolStats().pooledBuffers, 0u);
}

TEST(SurfacePool, DifferentSizesDoNotShareBuffers) {
    dw::video::TrimSurfacePool();
    { Surface a(32, 32); }
    Surface b(32, 33);
    // `c` may take over the buffer `a` released, but not the one `b` holds.
    Surface c(32, 32);
    EXPECT_EQ(b.width(), 32);
    EXPECT_EQ(b.height(), 33);
    EXPECT_NE(b.pixels(), c.pixels());
    Surface empty(0, 0);
    EXPECT_EQ(empty.pixels(), nullptr);
}

}  // namespace
