// The enable/feed state and the Java stack-trace throttle, on the manual clock.

#include "platform/unmanaged.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

#include "platform/clock.h"

namespace platform = zorv::aldrith::platform;
using platform::Unmanaged;

namespace {

// Each test runs on a manual clock that moves only when the test advances it. TearDown passes
// nullptr while the clock member still exists, so the platform never keeps a pointer to a
// destroyed clock.
class UnmanagedState : public ::testing::Test {
protected:
    void SetUp() override { platform::SetClockForTesting(&clock); }
    void TearDown() override { platform::SetClockForTesting(nullptr); }
    platform::ManualClock clock;
};

}  // namespace

TEST_F(UnmanagedState, TheFeedEnablesForItsTimeoutOnTheSteadyClock) {
    EXPECT_FALSE(Unmanaged::GetEnableState()) << "never fed";
    Unmanaged::FeedEnable(100);
    EXPECT_TRUE(Unmanaged::GetEnableState());
    clock.AdvanceMs(50);
    EXPECT_TRUE(Unmanaged::GetEnableState());
    // The step goes one hour back. A deadline kept in wall-clock time would then lie an hour too
    // far ahead, and the check at 100 ms would still find the state enabled.
    clock.StepSystemMs(-3'600'000);  // a wall-clock step changes nothing
    // 50 + 49 = 99 ms after the feed is still enabled and 100 ms is not, so the timeout itself is
    // already outside the window.
    clock.AdvanceMs(49);
    EXPECT_TRUE(Unmanaged::GetEnableState());
    clock.AdvanceMs(1);
    EXPECT_FALSE(Unmanaged::GetEnableState()) << "100 ms after the feed";

    // Fed again so that the first value of the loop, 0, has a live enable to end. The negative
    // values then show that they do not enable anything.
    Unmanaged::FeedEnable(100);
    EXPECT_TRUE(Unmanaged::GetEnableState());
    for (int32_t off : {0, -5, std::numeric_limits<int32_t>::min()}) {
        Unmanaged::FeedEnable(off);
        EXPECT_FALSE(Unmanaged::GetEnableState()) << off;
    }
}

TEST_F(UnmanagedState, TransmitEnableIsOnByDefaultAndIndependentOfTheFeed) {
    EXPECT_TRUE(Unmanaged::GetTransmitEnable());
    // The feed outlasts the test, so turning transmit off can be seen to leave the enable state
    // alone.
    Unmanaged::FeedEnable(1000);
    Unmanaged::SetTransmitEnable(false);
    EXPECT_FALSE(Unmanaged::GetTransmitEnable());
    EXPECT_TRUE(Unmanaged::GetEnableState());
    Unmanaged::SetTransmitEnable(true);
    EXPECT_TRUE(Unmanaged::GetTransmitEnable());
}

TEST(Unmanaged, IoControlLimitsAndVersion) {
    EXPECT_EQ(Unmanaged::GetAldrithVersion(), 333059);
    EXPECT_EQ(Unmanaged::GetStackTracePeriodMs(), 500);
    struct Case {
        int32_t op;
        uint64_t value;
        int32_t result;
        int32_t periodAfter;
    };
    // The rows run in order and share one period, so periodAfter is what the last accepted row
    // left. Op 4 takes 0 to 10000 inclusive; a larger value gives -2 and another op gives -1, both
    // leaving the period as it was.
    const Case cases[] = {
        {4, 10000, 0, 10000},
        {4, 10001, -2, 10000},
        {4, 0, 0, 0},
        {4, static_cast<uint64_t>(-1), -2, 0},
        {4, 0x1'0000'0000ull + 5, -2, 0},  // not cut to 32 bits
        {4, 250, 0, 250},
        {3, 0, -1, 250},
        {5, 100, -1, 250},
        {-4, 100, -1, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "op " << c.op << " value " << c.value);
        EXPECT_EQ(Unmanaged::IoControl(c.op, c.value), c.result);
        EXPECT_EQ(Unmanaged::GetStackTracePeriodMs(), c.periodAfter);
    }
}

TEST_F(UnmanagedState, StackTraceCapturesAreSpacedByThePeriod) {
    EXPECT_EQ(Unmanaged::GetCachedStackTrace(), "Stack Trace not received for performance reasons.");
    EXPECT_TRUE(Unmanaged::ClaimStackTraceCapture());
    const int64_t first = Unmanaged::GetLastStackTraceTime();
    EXPECT_EQ(first, platform::SteadyMs());
    clock.AdvanceMs(100);
    EXPECT_FALSE(Unmanaged::ClaimStackTraceCapture()) << "100 ms later, default period 500";
    clock.AdvanceMs(400);
    // 100 + 400 = 500 is not more than 500; one more millisecond opens the throttle. The refused
    // claims must not move the stored time, or the claim at 501 ms would be refused too.
    EXPECT_FALSE(Unmanaged::ClaimStackTraceCapture()) << "exactly the period is not more than it";
    clock.StepSystemMs(10'000'000);  // a wall-clock step neither opens nor closes the throttle
    EXPECT_FALSE(Unmanaged::ClaimStackTraceCapture());
    clock.AdvanceMs(1);
    EXPECT_TRUE(Unmanaged::ClaimStackTraceCapture());
    EXPECT_EQ(Unmanaged::GetLastStackTraceTime(), first + 501);

    // A stored time in the future holds captures off for one period at most.
    Unmanaged::SetLastStackTraceTime(platform::SteadyMs() + 1'000'000);
    // The refused claim also pulls the stored time back to now. Without that, captures would stay
    // blocked until the clock had caught up with the future time, 1,000,000 ms away.
    EXPECT_FALSE(Unmanaged::ClaimStackTraceCapture());
    EXPECT_EQ(Unmanaged::GetLastStackTraceTime(), platform::SteadyMs());
    clock.AdvanceMs(501);
    EXPECT_TRUE(Unmanaged::ClaimStackTraceCapture());

    ASSERT_EQ(Unmanaged::IoControl(4, 0), 0);
    // The elapsed time must exceed the period even when that is 0, so the clock has to move first.
    clock.AdvanceMs(1);
    EXPECT_TRUE(Unmanaged::ClaimStackTraceCapture()) << "period 0: every request 1 ms apart captures";
}

TEST_F(UnmanagedState, OfThreadsRacingForACaptureExactlyOneWins) {
    clock.AdvanceMs(10'000);
    for (int round = 0; round < 20; ++round) {
        // 501 ms is just past the default period, so each round has one capture to give. The clock
        // then stands still: the winner stores the current time, and the other 299 of the 6 * 50
        // claims find 0 ms elapsed.
        clock.AdvanceMs(501);
        std::atomic<int> winners{0};
        // Holds the threads back until all six exist, so that their claims overlap instead of
        // running one thread after another.
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < 6; ++i) {
            threads.emplace_back([&] {
                while (!go.load()) std::this_thread::yield();
                for (int k = 0; k < 50; ++k) {
                    if (Unmanaged::ClaimStackTraceCapture()) ++winners;
                }
            });
        }
        go = true;
        for (auto& t : threads) t.join();
        EXPECT_EQ(winners.load(), 1) << "round " << round;
    }
}
