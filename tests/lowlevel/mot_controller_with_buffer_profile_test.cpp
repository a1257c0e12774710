// A whole motion profile: 200 points written into a stream through the stream C functions, started
// on a controller, streamed to the simulated motor controller, which runs them; the simulated motor
// follows to the last point and holds it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "lowlevel/mot_controller_with_buffer_fixture.h"
#include "support/lockstep_clock.h"

namespace zorv::aldrith::testing_support::mot_controller_with_buffer_profile_test {
namespace {

constexpr int kPoints = 200;
constexpr int kPointMs = 20;
constexpr double kDistance = 20480;  // five turns of the quadrature sensor
constexpr uint32_t kMinBuffered = 20;
// How close the motor must come to a target, in sensor units (1/4096 of a turn).
constexpr double kTolerance = 60;

double SensorPosition(int deviceNumber) {
    double value = 0;
    EXPECT_EQ(c_SimGetPhysicsValue(ZA_SIM_MORVO_QRK, deviceNumber, "SensorPosition", value), 0);
    return value;
}

struct Sample {
    MotionProfileState state;
    ProfileStatus status;
    double position;
};

constexpr uint32_t kMainControlApi = 0x40080;

// The profile runs in simulated time moved by the test, so a loaded machine cannot hold the host's
// control frames back until the device stops driving (see LockstepClock).
class MotControllerFollowingAProfile : public MotControllerWithBufferTest {
protected:
    // Before the controller exists: every deadline and period the host sets up is in manual time.
    MotControllerFollowingAProfile() { InstallManualClock(); }
};

// How many distinct points the device was shown before the main control frame first enabled the
// profile's output. The host sends a point only once the device echoed the one before, so this is
// one more than the points the device had taken, or as many.
size_t PointsShownBeforeOutputEnabled(const sim::TestHooks& hooks, uint32_t pointId, uint32_t mainId) {
    size_t points = 0;
    std::optional<Payload> lastPoint;
    for (const sim::RecordedEvent& e : hooks.Events()) {
        if (e.kind != sim::RecordedEvent::Kind::FrameFromRobot || e.data.size() != 8) continue;
        Payload data{};
        std::copy_n(e.data.begin(), 8, data.begin());
        if (e.arbId == mainId) {
            const Demand demand = DemandOf(data);
            if ((demand.mode == 6 || demand.mode == 10) && demand.demand0 == 1) return points;
        } else if (e.arbId == pointId && motion::DecodePointFrame(data.data()).sequence != 0 && lastPoint != data) {
            lastPoint = data;
            ++points;
        }
    }
    return points;
}

TEST_F(MotControllerFollowingAProfile, TheMotorFollowsA200PointProfileToItsLastPointAndHoldsIt) {
    LockstepClock time(hooks_, {Id(kMainControlApi)});
    EnableRobot();
    void* handle = CreateSmoothMoveStream(kPoints, kPointMs, kDistance);
    ASSERT_EQ(controller_->StartMotionProfile(ShareStream(handle), kMinBuffered, 6), 0);

    // Bounded in simulated time: many times the profile's length, for a host that feeds slowly.
    constexpr int kLimitMs = 20 * kPoints * kPointMs;
    std::vector<Sample> samples;
    ASSERT_TRUE(time.AdvanceUntil(
        [&] {
            samples.push_back(
                {controller_->GetMotionProfileState(), ReadProfileStatus(*controller_), SensorPosition(kDeviceNumber)});
            return samples.back().state == MotionProfileState::kFinished;
        },
        kLimitMs));

    // The device buffer filled to minBufferedPts before the output was enabled, the host buffer took
    // what the device could not yet, and both drained to nothing by the end.
    const auto firstRunning = std::find_if(samples.begin(), samples.end(),
                                           [](const Sample& s) { return s.state == MotionProfileState::kRunning; });
    ASSERT_NE(firstRunning, samples.end());
    EXPECT_GE(PointsShownBeforeOutputEnabled(hooks_, Id(motion::kPointFrameApi), Id(kMainControlApi)), kMinBuffered);
    for (auto it = samples.begin(); it != firstRunning; ++it) {
        EXPECT_NEAR(it->position, 0, kTolerance) << "the motor stays put while the device buffer fills";
    }
    const auto maxTop = std::max_element(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) {
        return a.status.topBufferCnt < b.status.topBufferCnt;
    });
    EXPECT_GT(maxTop->status.topBufferCnt, 0u);
    EXPECT_TRUE(std::any_of(firstRunning, samples.end(), [](const Sample& s) {
        return s.status.btmBufferCnt == 0 && s.status.activePointValid;
    })) << "the device ran its buffer empty";

    // Followed: forward only, through the middle, never beyond the end.
    for (size_t i = 1; i < samples.size(); ++i) {
        EXPECT_GE(samples[i].position, samples[i - 1].position - kTolerance) << i;
        EXPECT_LE(samples[i].position, kDistance + kTolerance) << i;
    }
    EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](const Sample& s) {
        return s.position > kDistance * 0.25 && s.position < kDistance * 0.75;
    }));

    // Finished: the device runs its last point, with nothing left in either buffer, and holds it.
    bool finished = false;
    EXPECT_EQ(controller_->IsMotionProfileFinished(&finished), 0);
    EXPECT_TRUE(finished);
    ASSERT_TRUE(time.AdvanceUntil([&] { return ReadProfileStatus(*controller_).outputEnable == 2; }, kLimitMs));
    ASSERT_TRUE(
        time.AdvanceUntil([&] { return std::fabs(SensorPosition(kDeviceNumber) - kDistance) < kTolerance; }, kLimitMs));
    for (int i = 0; i < 20; ++i) {
        const ProfileStatus status = ReadProfileStatus(*controller_);
        EXPECT_EQ(status.rc, 0);
        EXPECT_EQ(status.topBufferCnt, 0u);
        EXPECT_EQ(status.topBufferRem, 10240u);
        EXPECT_EQ(status.btmBufferCnt, 0u);
        EXPECT_TRUE(status.activePointValid);
        EXPECT_TRUE(status.isLast);
        EXPECT_EQ(status.outputEnable, 2u) << "hold";
        EXPECT_EQ(status.timeDurMs, static_cast<uint32_t>(kPointMs));
        EXPECT_NEAR(SensorPosition(kDeviceNumber), kDistance, kTolerance);
        ASSERT_TRUE(time.Advance(LockstepClock::kStepMs));
    }
}

}  // namespace
}  // namespace zorv::aldrith::testing_support::mot_controller_with_buffer_profile_test
