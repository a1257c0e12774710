// The motion-profile calls on a registered motor controller against its simulated device: points
// pushed through the C functions and handed over one handshake at a time, a streamed profile run to
// its last point, the status outputs converted into the C types, and the start's stream lookup.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "support/log_probe.h"
#include "platform/logger.h"
#include "support/sim_test_util.h"
#include "zorv_aldrith/buff_traj_point_stream.h"
#include "zorv_aldrith/diagnostics.h"
#include "zorv_aldrith/global.h"
#include "zorv_aldrith/mot_controller.h"
#include "zorv_aldrith/sim.h"

namespace mot_controller_motion_profile_test {

namespace {

using zorv::aldrith::platform::Logger;
using zorv::aldrith::platform::LogRecord;
using zorv::aldrith::testing_support::WaitUntil;

constexpr int32_t kDeviceNumber = 5;
constexpr int32_t kMotionProfileMode = 6;
constexpr size_t kTopCapacity = 10240;
constexpr int32_t kHold = 2;

using zorv::aldrith::testing_support::LogProbe;

// The outputs of c_MotController_GetMotionProfileStatus_2, preset to values no status produces.
struct Status {
    int32_t rc = 0x5A5A;
    size_t topBufferRem = 0x5A5A;
    size_t topBufferCnt = 0x5A5A;
    int32_t btmBufferCnt = 0x5A5A;
    bool hasUnderrun = true;
    bool isUnderrun = true;
    bool activePointValid = true;
    bool isLast = true;
    int32_t profileSlotSelect0 = 0x5A5A;
    int32_t outputEnable = 0x5A5A;
    int32_t timeDurMs = 0x5A5A;
    int32_t profileSlotSelect1 = 0x5A5A;
};

Status ReadStatus(void* handle) {
    Status s;
    s.rc = c_MotController_GetMotionProfileStatus_2(
        handle, &s.topBufferRem, &s.topBufferCnt, &s.btmBufferCnt, &s.hasUnderrun, &s.isUnderrun, &s.activePointValid,
        &s.isLast, &s.profileSlotSelect0, &s.outputEnable, &s.timeDurMs, &s.profileSlotSelect1);
    return s;
}

int32_t TopCount(void* handle) {
    int32_t count = -1;
    EXPECT_EQ(c_MotController_GetMotionProfileTopLevelBufferCount(handle, &count), 0);
    return count;
}

bool Finished(void* handle) {
    bool finished = false;
    EXPECT_EQ(c_MotController_IsMotionProfileFinished(handle, &finished), 0);
    return finished;
}

double SensorPosition() {
    double value = 0;
    EXPECT_EQ(c_SimGetPhysicsValue(ZA_SIM_MORVO_QRK, kDeviceNumber, "SensorPosition", value), 0);
    return value;
}

// A stream moving evenly from 0 to `distance` sensor units in `points` points of durationMs each,
// coming to rest on the last one.
void* EvenMoveStream(int points, int durationMs, double distance) {
    void* stream = c_BuffTrajPointStream_Create1();
    for (int i = 1; i <= points; ++i) {
        const double position = distance * i / points;
        // Sensor units per 100 ms.
        const double velocity = i == points ? 0.0 : distance / (points * durationMs) * 100.0;
        EXPECT_EQ(c_BuffTrajPointStream_Write(stream, 0, 0, i == points, false, durationMs, false, position, velocity,
                                              0.0, 0.0, 0.0, 0.0),
                  0);
    }
    return stream;
}

class MotControllerMotionProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        c_Aldrith_Diagnostics_SetSecondsToStart(1000000);
        handle_ = c_MotController_Create2(kDeviceNumber, "Morvo QRK", "");
        ASSERT_NE(handle_, nullptr);
    }
    void TearDown() override {
        EXPECT_EQ(c_MotController_Destroy(handle_), 0);
        c_BuffTrajPointStream_DestroyAll();
    }

    void* handle_ = nullptr;
};

TEST_F(MotControllerMotionProfileTest, PushedPointsReachTheDeviceOneHandshakeAtATimeAndClearEmptiesBoth) {
    // Three plain points and two that use the auxiliary loop; nothing runs while the output is off.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c_MotController_PushMotionProfileTrajectory_2(handle_, 0, 0, false, false, 20, 100.0 * i, 50.0, 0.0),
                  0);
    }
    EXPECT_EQ(c_MotController_PushMotionProfileTrajectory_3(handle_, 1, 2, false, false, 20, true, 300.0, 50.0, 0.25,
                                                            30.0, 5.0, -0.25),
              0);
    EXPECT_EQ(c_MotController_PushMotionProfileTrajectory_3(handle_, 1, 2, true, false, 20, true, 400.0, 0.0, 0.0, 40.0,
                                                            0.0, 0.0),
              0);
    EXPECT_EQ(TopCount(handle_), 5);
    bool full = true;
    EXPECT_EQ(c_MotController_IsMotionProfileTopLevelBufferFull(handle_, &full), 0);
    EXPECT_FALSE(full);
    const Status queued = ReadStatus(handle_);
    EXPECT_EQ(queued.topBufferCnt, 5u);
    EXPECT_EQ(queued.topBufferRem, kTopCapacity - 5);

    // Each call hands over at most one point, and only once the device echoed the one before.
    EXPECT_EQ(c_MotController_ProcessMotionProfileBuffer(handle_), 0);
    EXPECT_EQ(TopCount(handle_), 4);
    ASSERT_TRUE(WaitUntil([&] {
        EXPECT_EQ(c_MotController_ProcessMotionProfileBuffer(handle_), 0);
        return ReadStatus(handle_).btmBufferCnt == 5;
    }));
    const Status held = ReadStatus(handle_);
    EXPECT_EQ(held.rc, 0);
    EXPECT_EQ(held.topBufferCnt, 0u);
    EXPECT_EQ(held.topBufferRem, kTopCapacity);
    EXPECT_FALSE(held.activePointValid) << "the output is off: no point runs";
    EXPECT_EQ(held.outputEnable, 0);
    EXPECT_FALSE(Finished(handle_)) << "no profile was started";

    EXPECT_EQ(c_MotController_PushMotionProfileTrajectory_2(handle_, 0, 0, false, false, 20, 500.0, 0.0, 0.0), 0);
    EXPECT_EQ(c_MotController_ClearMotionProfileTrajectories(handle_), 0);
    EXPECT_EQ(TopCount(handle_), 0);
    EXPECT_TRUE(WaitUntil([&] { return ReadStatus(handle_).btmBufferCnt == 0; })) << "the device emptied its buffer";
}

TEST_F(MotControllerMotionProfileTest, AStreamedProfileRunsToItsLastPointAndHoldsIt) {
    constexpr int kPoints = 30;
    constexpr int kPointMs = 10;
    constexpr double kDistance = 4096;  // one turn of the quadrature sensor
    constexpr double kTolerance = 60;
    c_FeedEnable(600000);
    EXPECT_EQ(c_MotController_ConfigMotionProfileTrajectoryPeriod(handle_, 0, 1000), 0);
    EXPECT_EQ(c_MotController_ConfigMotionProfileTrajectoryInterpolationEnable(handle_, true, 1000), 0);
    EXPECT_EQ(c_MotController_ClearMotionProfileHasUnderrun(handle_, 1000), 0);
    EXPECT_EQ(c_MotController_ChangeMotionControlFramePeriod(handle_, 10), 0);

    void* stream = EvenMoveStream(kPoints, kPointMs, kDistance);
    ASSERT_EQ(c_MotController_StartMotionProfile(handle_, stream, 10, kMotionProfileMode), 0);
    // The controller keeps its share of the points: the application may let the stream go.
    EXPECT_EQ(c_BuffTrajPointStream_Destroy(stream), 0);

    ASSERT_TRUE(WaitUntil([&] { return Finished(handle_); }, std::chrono::seconds(60)));
    ASSERT_TRUE(WaitUntil([&] { return ReadStatus(handle_).outputEnable == kHold; }));
    const Status done = ReadStatus(handle_);
    EXPECT_EQ(done.rc, 0);
    EXPECT_EQ(done.topBufferCnt, 0u);
    EXPECT_EQ(done.topBufferRem, kTopCapacity);
    EXPECT_EQ(done.btmBufferCnt, 0);
    EXPECT_TRUE(done.activePointValid);
    EXPECT_TRUE(done.isLast);
    EXPECT_EQ(done.timeDurMs, kPointMs);
    EXPECT_EQ(done.profileSlotSelect0, 0);
    EXPECT_TRUE(WaitUntil([&] { return std::fabs(SensorPosition() - kDistance) < kTolerance; }))
        << "the motor reached the last point: " << SensorPosition();
}

// Taken as it stands, a negative minimum would be a count no device buffer reaches: a profile longer
// than the device's buffer would wait to start for ever.
TEST_F(MotControllerMotionProfileTest, ANegativeMinimumOfBufferedPointsStartsAtOnce) {
    c_FeedEnable(600000);
    void* stream = EvenMoveStream(160, 2, 2048);  // more points than the device holds
    ASSERT_EQ(c_MotController_StartMotionProfile(handle_, stream, -1, kMotionProfileMode), 0);
    EXPECT_TRUE(WaitUntil([&] { return Finished(handle_); }, std::chrono::seconds(60)));
}

TEST_F(MotControllerMotionProfileTest, StartWithAnUnknownStreamNamesTheControllerAndLeavesItAsItWas) {
    const int32_t lastError = c_MotController_GetLastError(handle_);
    void* stream = EvenMoveStream(3, 10, 100);
    ASSERT_EQ(c_BuffTrajPointStream_Destroy(stream), 0);
    int neverAStream = 0;
    for (void* unknown : {stream, static_cast<void*>(&neverAStream), static_cast<void*>(nullptr)}) {
        LogProbe probe;
        EXPECT_EQ(c_MotController_StartMotionProfile(handle_, unknown, 1, kMotionProfileMode), -601);
        const auto records = probe.Records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].code, -601);
        EXPECT_EQ(records[0].function, "StartMotionProfile");
        EXPECT_EQ(records[0].origin, "Morvo QRK 5");
        EXPECT_EQ(records[0].hierarchy, 1);
    }
    EXPECT_EQ(c_MotController_GetLastError(handle_), lastError) << "the controller was not called";
    EXPECT_EQ(TopCount(handle_), 0);

    // A registered stream with a mode that is no motion-profile mode reaches the controller, which
    // refuses it.
    LogProbe probe;
    void* registered = EvenMoveStream(3, 10, 100);
    EXPECT_EQ(c_MotController_StartMotionProfile(handle_, registered, 1, 7), -2);
    ASSERT_EQ(probe.Records().size(), 1u);
    EXPECT_EQ(probe.Records()[0].function, "StartMotionProfile");
    EXPECT_EQ(c_MotController_GetLastError(handle_), -2);
}

TEST_F(MotControllerMotionProfileTest, PushRefusalsAndLabelsOfTheMotionProfileCalls) {
    LogProbe probe;
    // A profile slot above 3 is stored as 3: the point is kept, and the call says so.
    EXPECT_EQ(c_MotController_PushMotionProfileTrajectory_3(handle_, 5, 0, false, false, 10, false, 0.0, 0.0, 0.0, 0.0,
                                                            0.0, 0.0),
              -2);
    EXPECT_EQ(TopCount(handle_), 1);
    bool finished = false;
    EXPECT_EQ(c_MotController_IsMotionProfileFinished(handle_, nullptr), -2);
    EXPECT_EQ(c_MotController_GetMotionProfileTopLevelBufferCount(handle_, nullptr), -2);
    EXPECT_EQ(c_MotController_IsMotionProfileFinished(handle_, &finished), 0);
    const auto records = probe.Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].function, "PushMotionProfileTrajectory");
    EXPECT_EQ(records[1].function, "IsMotionProfileComplete");
    EXPECT_EQ(records[2].function, "GetMotionProfileTopLevelBufferCount");
    for (const auto& r : records) {
        EXPECT_EQ(r.code, -2);
        EXPECT_EQ(r.origin, "Morvo QRK 5");
    }
}

TEST_F(MotControllerMotionProfileTest, StatusNeedsEveryOutputAndWritesThemAll) {
    EXPECT_EQ(c_MotController_PushMotionProfileTrajectory_2(handle_, 0, 0, false, false, 10, 0.0, 0.0, 0.0), 0);
    size_t rem = 99, count = 99;
    int32_t btm = 99, slot0 = 99, output = 0x5A5A, duration = 99, slot1 = 99;
    bool flags[4] = {true, true, true, true};
    // A left-out output is refused before anything is written.
    EXPECT_EQ(c_MotController_GetMotionProfileStatus_2(handle_, &rem, &count, &btm, &flags[0], &flags[1], &flags[2],
                                                       &flags[3], &slot0, nullptr, &duration, &slot1),
              -2);
    EXPECT_EQ(count, 99u);
    EXPECT_EQ(btm, 99);
    EXPECT_TRUE(flags[0]);
    EXPECT_TRUE(WaitUntil([&] {
        return c_MotController_GetMotionProfileStatus_2(handle_, &rem, &count, &btm, &flags[0], &flags[1], &flags[2],
                                                        &flags[3], &slot0, &output, &duration, &slot1) == 0 &&
               count == 1u;
    })) << "the device's status arrives";
    EXPECT_EQ(output, 0);
}

}  // namespace

}  // namespace mot_controller_motion_profile_test
