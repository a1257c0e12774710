#include "platform/sim/simulated_clock.h"

#include <gtest/gtest.h>

#include <cstdint>

using zorv::aldrith::platform::SimulatedClock;

TEST(SimulatedClock, FirstSampleIsZeroAndLaterOnesAreClampedDifferences) {
    struct Step {
        uint32_t sample;
        uint32_t expectedElapsed;
    };
    const Step steps[] = {
        {1'000'000, 0},  // first sample: nothing to measure against
        {1'000'005, 5},
        {1'032'772, 32767},    // exactly the limit
        {1'072'772, 32767},    // a 40-second stall is clamped
        {1'072'770, 0},        // a step backwards counts as no time
        {1'072'771, 1},        // measured from the backwards sample
        {0x8000'0000, 32767},  // a long forward jump, clamped
        {0x0000'0000, 0},      // half the range away reads as backwards
        {0xFFFF'FFFE, 0},      // 2 ms backwards across the wrap
        {3, 5},                // the 32-bit sample wraps
    };
    SimulatedClock clock;
    uint32_t total = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.sample);
        EXPECT_EQ(clock.Advance(s.sample), s.expectedElapsed);
        total += s.expectedElapsed;
        EXPECT_EQ(clock.NowMs(), total);
    }
}
