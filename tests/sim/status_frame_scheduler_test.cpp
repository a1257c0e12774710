#include "sim/core/status_frame_scheduler.h"

#include <gtest/gtest.h>

#include <vector>

using zorv::aldrith::sim::StatusFrameScheduler;

namespace {

std::vector<uint32_t> Due(StatusFrameScheduler& s, int elapsedMs) {
    std::vector<uint32_t> due;
    s.Advance(elapsedMs, [&](uint32_t api) { due.push_back(api); });
    return due;
}

}  // namespace

TEST(StatusFrameScheduler, FramesFallDueByElapsedTimeInApiOrder) {
    StatusFrameScheduler s;
    s.SetPeriod(0x1440, 20);
    s.SetPeriod(0x1400, 10);
    EXPECT_EQ(s.Period(0x1400), 10u);
    EXPECT_EQ(s.Period(0x1480), 0u);
    EXPECT_TRUE(Due(s, 9).empty());
    EXPECT_EQ(Due(s, 1), std::vector<uint32_t>{0x1400});
    EXPECT_EQ(Due(s, 10), (std::vector<uint32_t>{0x1400, 0x1440}));
    EXPECT_TRUE(Due(s, 0).empty());
    EXPECT_TRUE(Due(s, -5).empty()) << "negative time is no time";
}

TEST(StatusFrameScheduler, ALongGapSendsOnceAndKeepsThePhase) {
    StatusFrameScheduler s;
    s.SetPeriod(0x1400, 10);
    EXPECT_EQ(Due(s, 32767).size(), 1u);
    // 32767 ms is 7 ms into a period: the next one is 3 ms away.
    EXPECT_TRUE(Due(s, 2).empty());
    EXPECT_EQ(Due(s, 1).size(), 1u);
}

TEST(StatusFrameScheduler, ANewPeriodRestartsAndZeroStops) {
    StatusFrameScheduler s;
    s.SetPeriod(0x1400, 10);
    Due(s, 8);
    s.SetPeriod(0x1400, 5);
    EXPECT_TRUE(Due(s, 4).empty());
    EXPECT_EQ(Due(s, 1).size(), 1u);
    s.SetPeriod(0x1400, 0);
    EXPECT_EQ(s.Period(0x1400), 0u);
    EXPECT_TRUE(Due(s, 1000).empty());
}
