/*
 * Checks which API numbers a StatusFrameScheduler reports as due when time is handed to it. Four
 * tests pin single rules with hand-picked periods; the last feeds the scheduler and a simple
 * reference model the same random calls and compares their answers at every step. Time enters only
 * as the argument of Advance, so no result depends on a clock.
 */
#include "sim/core/status_frame_scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <utility>
#include <vector>

using zorv::aldrith::sim::StatusFrameScheduler;

namespace {

// Keeps the callback order, so comparing vectors checks the order of the frames as well as which
// ones fell due.
std::vector<uint32_t> Due(StatusFrameScheduler& s, int elapsedMs) {
    std::vector<uint32_t> due;
    s.Advance(elapsedMs, [&](uint32_t api) { due.push_back(api); });
    return due;
}

}  // namespace

TEST(StatusFrameScheduler, FramesFallDueByElapsedTimeInApiOrder) {
    StatusFrameScheduler s;
    // The higher number is set first, so the order expected at 20 ms cannot come from the order of
    // insertion.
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
    // Eight of the old 10 ms have passed. Had that count carried over, the frame would fall due
    // within the next 4 ms.
    s.SetPeriod(0x1400, 5);
    EXPECT_TRUE(Due(s, 4).empty());
    EXPECT_EQ(Due(s, 1).size(), 1u);
    s.SetPeriod(0x1400, 0);
    EXPECT_EQ(s.Period(0x1400), 0u);
    EXPECT_TRUE(Due(s, 1000).empty());
}

TEST(StatusFrameScheduler, TimeBeforeTheNearestFrameFallsDueWalksNoFrame) {
    StatusFrameScheduler s;
    s.SetPeriod(0x1400, 10);
    s.SetPeriod(0x1440, 25);
    s.SetPeriod(0x1480, 100);
    for (int ms = 1; ms < 10; ++ms) EXPECT_TRUE(Due(s, 1).empty()) << ms;
    EXPECT_EQ(s.EntriesVisited(), 0u) << "nine milliseconds with nothing due";
    EXPECT_EQ(Due(s, 1), std::vector<uint32_t>{0x1400});
    // The walk visits all three entries although only one is due. The next due time is then 20 ms,
    // so nine more milliseconds add no visit.
    EXPECT_EQ(s.EntriesVisited(), 3u) << "one walk when the nearest fell due";
    for (int ms = 1; ms < 10; ++ms) EXPECT_TRUE(Due(s, 1).empty()) << ms;
    EXPECT_EQ(s.EntriesVisited(), 3u);
}

namespace {

// The plain rule: every frame counts every millisecond handed to it.
class ReferenceScheduler {
public:
    void SetPeriod(uint32_t api, uint32_t period) {
        if (period == 0) {
            entries_.erase(api);
        } else {
            // The count goes back to zero even when the period is the same as before.
            entries_[api] = {period, 0};
        }
    }
    std::vector<uint32_t> Due(int elapsedMs) {
        std::vector<uint32_t> due;
        for (auto& [api, entry] : entries_) {
            entry.second += static_cast<uint64_t>(std::max(elapsedMs, 0));
            if (entry.second < entry.first) continue;
            // The remainder keeps the phase: with period 10, a count of 32767 leaves 7, and the
            // frame is reported once however many periods passed.
            entry.second %= entry.first;
            due.push_back(api);
        }
        return due;
    }

private:
    // Holds the period and the milliseconds counted since the frame was last due. The map's
    // ascending keys give the API order, and a zero period is never stored, so the remainder
    // cannot divide by zero.
    std::map<uint32_t, std::pair<uint32_t, uint64_t>> entries_;
};

}  // namespace

TEST(StatusFrameScheduler, FallsDueExactlyAsEveryFrameCountingEveryMillisecond) {
    // Time in steps of 0 to 12 ms (now and then a long gap) with periods set, changed and stopped
    // in between: the frames that fall due match the plain rule at every step.
    std::mt19937 random(20261214);
    const uint32_t apis[] = {0x1400, 0x1440, 0x1480, 0x14C0, 0x1500};
    const uint32_t periods[] = {0, 1, 3, 10, 20, 100, 160, 255};
    StatusFrameScheduler s;
    ReferenceScheduler reference;
    for (int step = 0; step < 20000; ++step) {
        if (random() % 16 == 0) {
            const uint32_t api = apis[random() % std::size(apis)];
            const uint32_t period = periods[random() % std::size(periods)];
            s.SetPeriod(api, period);
            reference.SetPeriod(api, period);
        }
        // Usual steps run from -1 to 11 ms, which covers negative time too; roughly one in 200 is
        // a gap of 1000 to 40999 ms.
        const int elapsed = random() % 200 == 0 ? 1000 + static_cast<int>(random() % 40000)
                                                : static_cast<int>(random() % 13) - 1;
        ASSERT_EQ(Due(s, elapsed), reference.Due(elapsed)) << "step " << step << ", " << elapsed << " ms";
    }
}
