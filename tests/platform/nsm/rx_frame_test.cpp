// The latest-frame lookup: age rules, the auto-cache window, the back-off after repeated misses and
// the table of expected periods. Time moves only through the manual clock.

#include <gtest/gtest.h>

#include <vector>

#include "platform/can/expected_status_periods.h"
#include "platform/can/network_state_manager.h"
#include "platform/clock.h"
#include "platform/nsm/fake_bus.h"
#include "support/network_state_manager_test_peer.h"

namespace platform = zorv::aldrith::platform;
using platform::can::NetworkStateManager;
using platform::can::NetworkStateManagerTestPeer;
using zorv::aldrith::testing_support::FakeBus;

namespace {

constexpr uint32_t kFastFrame = 0x02041443;      // motor controller 5/1: 20 ms
constexpr uint32_t kSlowFrame = 0x020414C3;      // motor controller 5/3: 160 ms
constexpr uint32_t kNoExpectation = 0x02041543;  // motor controller 5/5: 0

class RxFrames : public ::testing::Test {
protected:
    void SetUp() override { platform::SetClockForTesting(&clock); }
    void TearDown() override { platform::SetClockForTesting(nullptr); }

    struct Answer {
        int result;
        uint64_t data;
        uint32_t timestamp;
        uint8_t len;
    };
    Answer Read(uint32_t arbId, int32_t maxAgeMs = 100, bool allowCache = true) {
        Answer a{0, 0xDEADu, 0xBEEFu, 0};
        a.result = nsm->GetRxFrame("", arbId, a.data, a.len, maxAgeMs, allowCache, a.timestamp);
        return a;
    }

    platform::ManualClock clock;
    FakeBus bus;
    NetworkStateManagerTestPeer::Owned nsm = NetworkStateManagerTestPeer::Make(bus);
};

}  // namespace

TEST(ExpectedPeriods, CanonicalisationAndLookup) {
    struct Case {
        uint32_t arbId;
        uint8_t period;
    };
    const Case cases[] = {
        {0x02041443, 20},   // motor controller 5/1, device 3: type byte cleared, number dropped
        {0x01041480, 160},  // the other motor-controller type
        {0x0204147F, 20},   // device 63 of 5/1
        {0x00041440, 20},   // already canonical
        {0x03041441, 10},   // IO board 5/1
        {0x03041601, 0},    // IO board 5/8: listed, no expectation
        {0x15040CC5, 20},   // IMU on the bus 3/3
        {0x02040CC5, 20},   // IMU through a motor controller (class 3) folds into the IMU family
        {0x01042145, 10},   // ... class 8
        {0x02041C45, 100},  // ... class 7
        {0x02041C05, 0},    // class 7 index 0 folds to 0x15041C00, which is not listed
        {0x00041C05, 160},  // the same row reached through device type 0
        {0x05041401, 0},    // an encoder frame: not listed
        {0x1FFFFFFF, 0},
    };
    FakeBus bus;
    auto nsm = NetworkStateManagerTestPeer::Make(bus);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.arbId);
        EXPECT_EQ(nsm->GetExpectedPeriod(c.arbId), c.period);
    }
    EXPECT_EQ(platform::can::CanonicalStatusFrameId(0x02040CC5), 0x15040CC0u);
    EXPECT_EQ(platform::can::CanonicalStatusFrameId(0x02041485), 0x00041480u);
}

TEST_F(RxFrames, AReadFrameIsReturnedAndCached) {
    bus.PlaceFrame(kNoExpectation, {1, 2, 3, 4, 5}, 777);
    Answer a = Read(kNoExpectation);
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.data, 0x0504030201ull);
    EXPECT_EQ(a.timestamp, 777u);
    EXPECT_EQ(a.len, 5);

    // The bus loses the frame: the cached one is handed out while young enough, with -3 after.
    bus.RemoveFrame(kNoExpectation);
    clock.AdvanceMs(100);
    a = Read(kNoExpectation, 100);
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.data, 0x0504030201ull);
    EXPECT_EQ(a.timestamp, 777u);
    clock.AdvanceMs(1);
    a = Read(kNoExpectation, 100);
    EXPECT_EQ(a.result, -3) << "101 ms old";
    EXPECT_EQ(a.data, 0x0504030201ull) << "the stale data is still handed out";

    // Without the cache: zeros and -3.
    a = Read(kNoExpectation, 100, false);
    EXPECT_EQ(a.result, -3);
    EXPECT_EQ(a.data, 0u);
    EXPECT_EQ(a.timestamp, 0u);
}

TEST_F(RxFrames, NothingEverReceivedGivesZerosAndMinusThree) {
    const Answer a = Read(0x02041443);
    EXPECT_EQ(a.result, -3);
    EXPECT_EQ(a.data, 0u);
    EXPECT_EQ(a.timestamp, 0u);
}

TEST_F(RxFrames, AgesAboveTheLimitOrNegativeMeanNineHundredNinetyNine) {
    bus.PlaceFrame(kNoExpectation, {9});
    ASSERT_EQ(Read(kNoExpectation).result, 0);
    bus.RemoveFrame(kNoExpectation);
    for (int32_t maxAge : {5000, -1, 999, INT32_MIN}) {
        SCOPED_TRACE(maxAge);
        clock.AdvanceMs(999);
        EXPECT_EQ(Read(kNoExpectation, maxAge).result, 0) << "999 ms old";
        clock.AdvanceMs(1);
        EXPECT_EQ(Read(kNoExpectation, maxAge).result, -3) << "1000 ms old";
        bus.PlaceFrame(kNoExpectation, {9});
        ASSERT_EQ(Read(kNoExpectation).result, 0);
        bus.RemoveFrame(kNoExpectation);
    }
}

TEST_F(RxFrames, WithinTheExpectedPeriodTheBusIsNotAskedAgain) {
    nsm->SetRxFramePeriod("", kFastFrame, 10);
    bus.PlaceFrame(kFastFrame, {1});
    ASSERT_EQ(Read(kFastFrame).result, 0);
    EXPECT_EQ(bus.Reads(), 1);

    bus.PlaceFrame(kFastFrame, {2});
    clock.AdvanceMs(3);
    Answer a = Read(kFastFrame);
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.data, 1u) << "answered from the cache";
    EXPECT_EQ(bus.Reads(), 1);

    clock.AdvanceMs(7);  // 10 ms after the read: the window is over
    a = Read(kFastFrame);
    EXPECT_EQ(a.data, 2u);
    EXPECT_EQ(bus.Reads(), 2);
}

TEST_F(RxFrames, TheWindowIsTheTablePeriodCappedAtFifty) {
    bus.PlaceFrame(kSlowFrame, {1});  // 160 ms in the table
    ASSERT_EQ(Read(kSlowFrame).result, 0);
    clock.AdvanceMs(49);
    Read(kSlowFrame);
    EXPECT_EQ(bus.Reads(), 1);
    clock.AdvanceMs(1);
    Read(kSlowFrame);
    EXPECT_EQ(bus.Reads(), 2);
}

TEST_F(RxFrames, AFrameWithoutExpectationIsReadEveryTimeUntilItKeepsMissing) {
    bus.PlaceFrame(kNoExpectation, {1});
    for (int i = 0; i < 3; ++i) Read(kNoExpectation);
    EXPECT_EQ(bus.Reads(), 3);

    bus.RemoveFrame(kNoExpectation);
    for (int i = 0; i < 11; ++i) Read(kNoExpectation);
    EXPECT_EQ(bus.Reads(), 14) << "eleven misses in a row, each read from the bus";
    // From now on each miss holds the bus off for 20 ms (19 ms after it, still held).
    clock.AdvanceMs(19);
    const Answer a = Read(kNoExpectation);
    EXPECT_EQ(bus.Reads(), 14);
    EXPECT_EQ(a.data, 1u) << "the cache answers";
    clock.AdvanceMs(1);
    Read(kNoExpectation);
    EXPECT_EQ(bus.Reads(), 15);

    // One frame that arrives ends the back-off.
    bus.PlaceFrame(kNoExpectation, {3});
    clock.AdvanceMs(20);
    ASSERT_EQ(Read(kNoExpectation).data, 3u);
    bus.RemoveFrame(kNoExpectation);
    Read(kNoExpectation);
    Read(kNoExpectation);
    EXPECT_EQ(bus.Reads(), 18);
}

TEST_F(RxFrames, WithAutoCacheOffEveryReadAsksTheBusButMissesStillFallBack) {
    nsm->SetAutocacheLevel(0);
    nsm->SetRxFramePeriod("", kFastFrame, 10);
    bus.PlaceFrame(kFastFrame, {5});
    Read(kFastFrame);
    Read(kFastFrame);
    EXPECT_EQ(bus.Reads(), 2);

    bus.RemoveFrame(kFastFrame);
    for (int i = 0; i < 20; ++i) {
        const Answer a = Read(kFastFrame);
        EXPECT_EQ(a.result, 0);
        EXPECT_EQ(a.data, 5u);
    }
    EXPECT_EQ(bus.Reads(), 22) << "no back-off without the auto-cache";

    nsm->SetAutocacheLevel(1);
    bus.PlaceFrame(kFastFrame, {6});
    Read(kFastFrame);
    Read(kFastFrame);
    EXPECT_EQ(bus.Reads(), 23);
}

TEST_F(RxFrames, WithoutAllowCacheTheBusIsAlwaysAsked) {
    nsm->SetRxFramePeriod("", kFastFrame, 10);
    bus.PlaceFrame(kFastFrame, {5});
    Read(kFastFrame, 100, false);
    Read(kFastFrame, 100, false);
    EXPECT_EQ(bus.Reads(), 2);
}

TEST_F(RxFrames, ACacheAnswerLeavesTheLengthAlone) {
    nsm->SetRxFramePeriod("", kFastFrame, 10);
    bus.PlaceFrame(kFastFrame, {5, 6});
    ASSERT_EQ(Read(kFastFrame).len, 2);
    uint64_t data = 0;
    uint8_t len = 42;
    uint32_t timestamp = 0;
    EXPECT_EQ(nsm->GetRxFrame("", kFastFrame, data, len, 100, true, timestamp), 0);
    EXPECT_EQ(len, 42);
}

TEST_F(RxFrames, BusesAndPeriodOverridesAreKeptApart) {
    nsm->SetRxFramePeriod("can1", kFastFrame, 10);
    bus.PlaceFrame(kFastFrame, {1});
    uint64_t data = 0;
    uint8_t len = 0;
    uint32_t ts = 0;
    nsm->GetRxFrame("can1", kFastFrame, data, len, 100, true, ts);
    nsm->GetRxFrame("can1", kFastFrame, data, len, 100, true, ts);
    EXPECT_EQ(bus.Reads(), 1);
    // The default bus knows 20 ms for this ID from the table, but has read nothing yet.
    nsm->GetRxFrame("", kFastFrame, data, len, 100, true, ts);
    EXPECT_EQ(bus.Reads(), 2);
    // An override of 0 makes every read go to the bus.
    nsm->SetRxFramePeriod("", kFastFrame, 0);
    nsm->GetRxFrame("", kFastFrame, data, len, 100, true, ts);
    EXPECT_EQ(bus.Reads(), 3);
}
