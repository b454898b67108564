// The clock arithmetic of the scene: rate intervals and "equal is not over" across the wrap.
#include <gtest/gtest.h>

#include "scene/scene.h"

namespace {

TEST(RateInterval, IsFifteenSecondsPerStepAndNeverZero) {
    const struct {
        int16_t position;
        DWORD interval;
    } cases[] = {
        {0, 15000},   {3, 60000},         {7, 120000},  // the dialog's range
        {12, 195000}, {32767, 491520000},               // used as stored
        {-1, 15000},  {-32768, 15000},                  // never 0 or wrapped
    };
    for (const auto& c : cases) EXPECT_EQ(RateInterval(c.position), c.interval) << c.position;
}

TEST(IntervalOver, EqualIsNotOverEvenAcrossTheWrap) {
    const DWORD starts[] = {0, 1000, 0xFFFFFFFFu - 100, 0xFFFFFFFFu};
    const DWORD intervals[] = {0, 50, 3000, 10000, 15000, 120000};
    for (DWORD then : starts) {
        for (DWORD interval : intervals) {
            EXPECT_FALSE(IntervalOver(then + interval, then, interval)) << then << "+" << interval;
            EXPECT_TRUE(IntervalOver(then + interval + 1, then, interval)) << then << "+" << interval;
        }
    }
}

}  // namespace
