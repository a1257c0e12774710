#include "platform/sim/device_to_robot_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "support/wait_until.h"

using zorv::aldrith::platform::DeviceToRobotQueue;
using zorv::aldrith::platform::SimulatedClock;
using zorv::aldrith::testing_support::WaitUntil;
using zorv::aldrith::platform::can::_canframe_t;

namespace {

constexpr uint32_t kCapacity = 10000;
const SimulatedClock kTimeZero;

_canframe_t Frame(uint32_t id, uint8_t firstByte = 0) {
    _canframe_t f{};
    f.arbID = id;
    f.timeStampUs = 123;
    f.len = 8;
    f.data[0] = firstByte;
    return f;
}

void AppendMany(DeviceToRobotQueue& q, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) q.Append(Frame(0x100 + (i % 7), static_cast<uint8_t>(i)), 0x100 + (i % 7));
}

}  // namespace

TEST(DeviceToRobotQueue, ExactlyCapacityIsKeptOneMoreDiscardsEverything) {
    struct Case {
        uint32_t appended;
        int expectedResult;
        uint32_t expectedCount;
    };
    for (const Case c : {Case{kCapacity, 0, kCapacity}, Case{kCapacity + 1, DeviceToRobotQueue::kNothingQueued, 0}}) {
        SCOPED_TRACE(c.appended);
        DeviceToRobotQueue q(kCapacity);
        AppendMany(q, c.appended);
        std::vector<_canframe_t> out(kCapacity + 5);
        uint32_t count = 99;
        EXPECT_EQ(q.Read(out.data(), static_cast<uint32_t>(out.size()), &count, kTimeZero), c.expectedResult);
        EXPECT_EQ(count, c.expectedCount);
        EXPECT_EQ(q.Size(), 0u);
    }
}

TEST(DeviceToRobotQueue, StaysBoundedWhileNobodyReads) {
    DeviceToRobotQueue q(kCapacity);
    for (int i = 0; i < 5 * static_cast<int>(kCapacity); ++i) {
        q.Append(Frame(1), 1);
        ASSERT_LE(q.Size(), kCapacity);
    }
}

TEST(DeviceToRobotQueue, CapacityZeroAndNullPointersTakeNothing) {
    DeviceToRobotQueue q(kCapacity);
    AppendMany(q, 3);
    _canframe_t out[4];
    uint32_t count = 99;
    EXPECT_EQ(q.Read(out, 0, &count, kTimeZero), -2);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(q.Read(nullptr, 4, &count, kTimeZero), -2);
    EXPECT_EQ(q.Read(out, 4, nullptr, kTimeZero), -2);
    EXPECT_EQ(q.Size(), 3u);
}

TEST(DeviceToRobotQueue, ReadMovesOldestFirstStampedWithTheReadTime) {
    DeviceToRobotQueue q(kCapacity);
    for (uint8_t i = 0; i < 5; ++i) q.Append(Frame(0x200 + i, i), 0x200 + i);
    _canframe_t out[3];
    std::memset(out, 0xEE, sizeof(out));
    SimulatedClock at777ms;
    at777ms.Advance(0);
    at777ms.Advance(777);
    uint32_t count = 0;
    ASSERT_EQ(q.Read(out, 3, &count, at777ms), 0);
    ASSERT_EQ(count, 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i].arbID, 0x200 + i);
        EXPECT_EQ(out[i].data[0], i);
        EXPECT_EQ(out[i].len, 8);
        EXPECT_EQ(out[i].flags, 0u);
        EXPECT_EQ(out[i].timeStampUs, 777000u);
        EXPECT_EQ(out[i].data[8], 0xEE) << "only the 8 bytes a frame carries are written";
    }
    ASSERT_EQ(q.Read(out, 3, &count, kTimeZero), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(out[0].arbID, 0x203u);
    EXPECT_EQ(q.Read(out, 3, &count, kTimeZero), DeviceToRobotQueue::kNothingQueued);
}

TEST(DeviceToRobotQueue, ARewrittenFrameIsQueuedUnderBothIdsDeviceIdFirst) {
    DeviceToRobotQueue q(kCapacity);
    q.Append(Frame(0x15041C05, 9), 0x02041C05);
    _canframe_t out[4];
    uint32_t count = 0;
    ASSERT_EQ(q.Read(out, 4, &count, kTimeZero), 0);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(out[0].arbID, 0x15041C05u);
    EXPECT_EQ(out[1].arbID, 0x02041C05u);
    EXPECT_EQ(out[1].data[0], 9);
}

// The receive thread spends its time waiting in Read; a frame that arrives meanwhile carries the time
// it was read, not the time the wait began, or every frame of a quiet bus would look one wait old.
TEST(DeviceToRobotQueue, AFrameArrivingDuringTheWaitIsStampedWhenTheWaitEnds) {
    DeviceToRobotQueue q(kCapacity);
    SimulatedClock clock;
    clock.Advance(0);
    std::atomic<int> emptyReads{0};
    _canframe_t out[1];
    std::thread reader([&] {
        uint32_t count = 0;
        while (q.Read(out, 1, &count, clock) == DeviceToRobotQueue::kNothingQueued) ++emptyReads;
    });
    // Once a read came back empty the reader is waiting again, with the clock at 0.
    ASSERT_TRUE(WaitUntil([&] { return emptyReads.load() > 0; }));
    clock.Advance(5);
    q.Append(Frame(0x300), 0x300);
    reader.join();
    EXPECT_EQ(out[0].timeStampUs, 5000u);
}

namespace {

// A reader blocked in Read with a wait no test outlasts, so it returns only when the queue wakes it.
class BlockedReader {
public:
    explicit BlockedReader(DeviceToRobotQueue& q) : q_(q), out_(kCapacity + 2) {
        thread_ = std::thread([this] {
            uint32_t count = 0;
            q_.Read(out_.data(), static_cast<uint32_t>(out_.size()), &count, kTimeZero);
            count_.store(count);
            done_.store(true);
        });
    }
    ~BlockedReader() {
        q_.WakeReader();  // a reader the queue failed to wake is let go, so the test ends
        thread_.join();
    }
    bool Woken() { return WaitUntil([this] { return done_.load(); }); }
    uint32_t Count() const { return count_.load(); }

private:
    DeviceToRobotQueue& q_;
    std::vector<_canframe_t> out_;
    std::atomic<bool> done_{false};
    std::atomic<uint32_t> count_{0};
    std::thread thread_;
};

}  // namespace

TEST(DeviceToRobotQueue, AWaitingReaderIsWokenOnceFramesAreDueAndTakesEveryOneQueuedBeforeThat) {
    DeviceToRobotQueue probe(kCapacity);
    const uint32_t level = probe.WakeFillLevel();
    ASSERT_GT(level, 2u);
    ASSERT_LE(level, kCapacity / 10) << "a deferred batch must wake the reader long before the drop-all";
    struct Case {
        const char* what;
        uint32_t deferred;  // appended first, without a wake-up
        bool thenOneWaking;
        uint32_t expectedCount;
    };
    const Case cases[] = {
        // The reader's signal used to follow the queue going from empty to one frame, so a frame
        // that woke nobody left every later frame unannounced until the read wait ran out.
        {"a deferred frame, then one that wakes", 1, true, 2},
        {"deferred frames reaching the fill level", level, false, level},
        {"deferred frames below the fill level, then one that wakes", level - 1, true, level},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceToRobotQueue q(kCapacity, std::chrono::hours(1));
        BlockedReader reader(q);
        for (uint32_t i = 0; i < c.deferred; ++i) q.Append(Frame(0x300), 0x300, false);
        if (c.thenOneWaking) q.Append(Frame(0x301), 0x301);
        ASSERT_TRUE(reader.Woken());
        EXPECT_EQ(reader.Count(), c.expectedCount) << "woken before the last frame was due";
    }
}
