// The buffered motion profile against a simulated motor controller: the top-level buffer, the point
// handshake, the profile's states as the main control frame shows them, and parameters 119-121.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "lowlevel/config_param_frame.h"
#include "lowlevel/mot_controller_with_buffer_fixture.h"
#include "sim/core/motion_profile_buffer.h"

namespace zorv::aldrith::testing_support::mot_controller_with_buffer_test {
namespace {

using motion::kAuxPointFrameApi;
using motion::kPointFrameApi;
using motion::PointFrame;

// These are only the API parts of the arbitration IDs. Id() ORs them with the controller's base ID
// before a frame is looked up in the recorder or among the stored control frames.
constexpr uint32_t kMainControlApi = 0x40080;
constexpr uint32_t kParamSetApi = 0x41880;

// Pushes a point in which only the position varies: both slots 0, no flags, duration 10, no
// auxiliary part. It returns the push's own code, so callers can expect a refusal as well as a
// success.
ErrorCode PushPlain(MotControllerWithBuffer_LowLevel& c, double position) {
    return c.PushMotionProfileTrajectory(0, 0, false, false, 10, false, position, 0, 0, 0, 0, 0);
}

// Nothing in this test runs the buffer processor or starts a profile, so no point leaves the top
// buffer and the counts can be compared exactly.
TEST_F(MotControllerWithBufferTest, TheTopBufferTakesItsCapacityThenRefusesWithSixAndAppendsNothing) {
    for (int i = 0; i < 10240; ++i) ASSERT_EQ(PushPlain(*controller_, i), 0) << i;
    bool full = false;
    EXPECT_EQ(controller_->IsMotionProfileTopLevelBufferFull(&full), 0);
    EXPECT_TRUE(full);
    // A refused push has to show in three places: the returned code, the stored last error and a
    // count that stays at 10240.
    EXPECT_EQ(PushPlain(*controller_, 10240), 6);
    EXPECT_EQ(controller_->GetLastError(), 6);
    EXPECT_EQ(TopCount(), 10240u);

    // A capacity lowered below the count leaves no room rather than a wrapped-around amount.
    controller_->SetMotionProfileTopLevelBufferCapacity(10);
    ProfileStatus status = ReadProfileStatus(*controller_);
    // Lowering the capacity does not drop points already held; only the room reported changes.
    EXPECT_EQ(status.topBufferCnt, 10240u);
    EXPECT_EQ(status.topBufferRem, 0u);

    // One more than the count: 10241 - 10240 leaves room for exactly one point, so the buffer
    // stops being full and the next push succeeds.
    controller_->SetMotionProfileTopLevelBufferCapacity(10241);
    EXPECT_EQ(controller_->IsMotionProfileTopLevelBufferFull(&full), 0);
    EXPECT_FALSE(full);
    EXPECT_EQ(ReadProfileStatus(*controller_).topBufferRem, 1u);
    EXPECT_EQ(PushPlain(*controller_, 10240), 0);
    EXPECT_EQ(TopCount(), 10241u);
}

// One push and the frames the device is then shown.
struct PushCase {
    // The cases fill this struct by position, so a reordered or inserted member shifts the values
    // after it. Up to auxArbFeedFwd the members follow the argument order of
    // PushMotionProfileTrajectory.
    const char* name;
    int slot0;
    int slot1;
    bool isLast;
    bool zeroPos;
    int duration;
    bool useAux;
    double position, velocity, arbFeedFwd, auxPosition, auxVelocity, auxArbFeedFwd;
    // The code the push itself returns. A case with a non-zero code still goes on to expect its
    // frames, because a clamped point is buffered and sent all the same.
    ErrorCode result;
    // The expected fields in the order sequence, slot, zeroPos, useAuxPID, isLastPoint, duration,
    // feedforward, velocity, position.
    PointFrame primary;                   // sequence 1
    std::optional<PointFrame> auxiliary;  // nothing: no auxiliary frame is sent
};

// Each case gets a controller newly made by SetUp, so its single push is the first one and carries
// sequence 1.
class PushArgumentsTest : public MotControllerWithBufferTest, public ::testing::WithParamInterface<PushCase> {};

// Pushes one point, runs the processor until the device reports holding it, then decodes what the
// recorder saw and compares it field by field with the case.
TEST_P(PushArgumentsTest, EachArgumentReachesItsFieldOfTheFramesSent) {
    const PushCase& c = GetParam();
    EXPECT_EQ(controller_->PushMotionProfileTrajectory(c.slot0, c.slot1, c.isLast, c.zeroPos, c.duration, c.useAux,
                                                       c.position, c.velocity, c.arbFeedFwd, c.auxPosition,
                                                       c.auxVelocity, c.auxArbFeedFwd),
              c.result);
    // Waiting for the device's own count shows that the point was taken, not just transmitted. The
    // count stays at 1 because this test never enables the output, so nothing uses the point up.
    ASSERT_TRUE(ProcessUntil([&] { return ReadProfileStatus(*controller_).btmBufferCnt == 1; }));

    const std::vector<Payload> points = PointsSentTo(hooks_, Id(kPointFrameApi));
    // The point frame is repeated periodically; PointsSentTo collapses equal neighbours, so one
    // push must leave exactly one entry.
    ASSERT_EQ(points.size(), 1u);
    const PointFrame sent = motion::DecodePointFrame(points[0].data());
    const PointFrame& want = c.primary;
    EXPECT_EQ(sent.sequence, 1);
    EXPECT_EQ(sent.profileSlotSelect, want.profileSlotSelect);
    EXPECT_EQ(sent.zeroPos, want.zeroPos);
    EXPECT_EQ(sent.useAuxPID, want.useAuxPID);
    EXPECT_EQ(sent.isLastPoint, want.isLastPoint);
    EXPECT_EQ(sent.durationMs, want.durationMs);
    EXPECT_EQ(sent.feedForward, want.feedForward);
    EXPECT_EQ(sent.velocity, want.velocity);
    EXPECT_EQ(sent.position, want.position);

    if (!c.auxiliary) {
        // Both checks are needed: the recorder shows that no auxiliary frame has gone out, and the
        // missing stored frame shows that none is waiting for its next period.
        EXPECT_TRUE(DistinctFramesSentTo(hooks_, Id(kAuxPointFrameApi)).empty());
        EXPECT_FALSE(StoredControlFrame(Id(kAuxPointFrameApi)).has_value());
        return;
    }
    // The auxiliary frame goes out on its own period, maybe after the point frame.
    ASSERT_TRUE(WaitUntil([&] { return !DistinctFramesSentTo(hooks_, Id(kAuxPointFrameApi)).empty(); }));
    const std::vector<Payload> aux = DistinctFramesSentTo(hooks_, Id(kAuxPointFrameApi));
    ASSERT_EQ(aux.size(), 1u);
    const PointFrame a = motion::DecodePointFrame(aux[0].data());
    // The auxiliary frame carries the same sequence as the point frame it belongs to.
    EXPECT_EQ(a.sequence, 1);
    EXPECT_EQ(a.profileSlotSelect, c.auxiliary->profileSlotSelect);
    // zeroPos is expected to be clear and useAuxPID set in every auxiliary frame, so these two are
    // not compared with the case.
    EXPECT_FALSE(a.zeroPos);
    EXPECT_TRUE(a.useAuxPID);
    EXPECT_EQ(a.isLastPoint, c.auxiliary->isLastPoint);
    EXPECT_EQ(a.durationMs, c.auxiliary->durationMs);
    EXPECT_EQ(a.feedForward, c.auxiliary->feedForward);
    EXPECT_EQ(a.velocity, c.auxiliary->velocity);
    EXPECT_EQ(a.position, c.auxiliary->position);
}

// Primary passes auxiliary values with useAux off, and they must not be sent. Auxiliary shows
// fractions cut toward zero (-5000.7 becomes -5000, 300.9 becomes 300), slot1 going into the
// auxiliary frame, and a feedforward of 2.0 ending at 127 while the push still returns 0. Clamped
// expects slots 5 and -1 to become 3, duration 300 to become 127, position 1e9 to become 8388607
// and velocity -1e6 to become -32768.
INSTANTIATE_TEST_SUITE_P(
    Points, PushArgumentsTest,
    ::testing::Values(PushCase{"Primary", 1, 2, false, true, 50, false, 1000, -200, 0.5, 7, 8, -0.5, 0,
                               PointFrame{1, 1, true, false, false, 50, 63, -200, 1000}, std::nullopt},
                      PushCase{"Auxiliary", 2, 1, true, false, 20, true, -5000.7, 300.9, -0.5, 4000, -12, 2.0, 0,
                               PointFrame{1, 2, false, true, true, 20, -63, 300, -5000},
                               PointFrame{1, 1, false, true, true, 20, 127, -12, 4000}},
                      // Slots above 3 (negative ones taken unsigned) and fields that do not fit saturate; -2 says so.
                      PushCase{"Clamped", 5, -1, false, false, 300, true, 1e9, -1e6, 0, 0, 0, 0, -2,
                               PointFrame{1, 3, false, true, false, 127, 0, -32768, 8388607},
                               PointFrame{1, 3, false, true, false, 127, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<PushCase>& info) { return std::string(info.param.name); });

// The sequence runs 1, 2, 3 and back to 1; 0 is kept for a clear. Since the next point waits for
// the echo of the one before, no point is overwritten in the periodic frame before the device has
// taken it.
TEST_F(MotControllerWithBufferTest, PointsGoOutInOrderOnePerEchoWithSequenceOneTwoThreeOne) {
    for (int i = 1; i <= 5; ++i) ASSERT_EQ(PushPlain(*controller_, i * 10), 0);
    EXPECT_EQ(controller_->GetMotionProfileSequence(), 0) << "the first push cleared";
    ASSERT_TRUE(ProcessUntil([&] { return ReadProfileStatus(*controller_).btmBufferCnt == 5; }));
    EXPECT_EQ(TopCount(), 0u);
    // The getter gives the sequence of the last point handed over: the fifth one has (5 - 1) % 3 +
    // 1 = 2.
    EXPECT_EQ(controller_->GetMotionProfileSequence(), 2);

    const std::vector<Payload> frames = PointsSentTo(hooks_, Id(kPointFrameApi));
    ASSERT_EQ(frames.size(), 5u);
    const int sequences[] = {1, 2, 3, 1, 2};
    for (int i = 0; i < 5; ++i) {
        const PointFrame point = motion::DecodePointFrame(frames[i].data());
        EXPECT_EQ(point.sequence, sequences[i]) << i;
        // Positions were pushed as 10, 20, up to 50, so this ties each sequence to its own point
        // and would show a swapped or lost one.
        EXPECT_EQ(point.position, (i + 1) * 10) << i;
    }
}

TEST_F(MotControllerWithBufferTest, NothingMoreIsSentWhileTheDeviceDoesNotEchoTheLastPoint) {
    // The simulated device refuses points once its own buffer is full, so its echo stays behind.
    const uint32_t deviceCapacity = sim::MotionProfileBuffer::kDefaultCapacity;
    // Two more than the device can hold: one will be shown to it but never echoed, and the other
    // has to stay in the top buffer.
    for (uint32_t i = 0; i < deviceCapacity + 2; ++i) ASSERT_EQ(PushPlain(*controller_, i), 0);
    ASSERT_TRUE(ProcessUntil([&] { return ReadProfileStatus(*controller_).btmBufferCnt == deviceCapacity; }));
    ASSERT_TRUE(ProcessUntil([&] { return TopCount() == 1; })) << "one more point was handed over";
    // The top count falls when a point is put into the frame, which is before the frame's next
    // periodic transmission, so the recorder has to be waited for separately.
    ASSERT_TRUE(WaitUntil([&] { return PointsSentTo(hooks_, Id(kPointFrameApi)).size() == deviceCapacity + 1; }));
    const int sequence = controller_->GetMotionProfileSequence();

    // Each pass is followed by two later transmissions of the periodic point frame: the second
    // surely carries whatever that pass put into the frame, however the threads were scheduled.
    for (int i = 0; i < 20; ++i) {
        // A pass that finds the echo still behind is not an error: it returns 0 and leaves the
        // buffer as it was.
        EXPECT_EQ(controller_->ProcessMotionProfileBuffer(), 0);
        // This counts all transmissions, repeats included, because the distinct points are not
        // supposed to grow here and could not show that time has passed.
        const size_t sent = FramesSentTo(hooks_, Id(kPointFrameApi)).size();
        ASSERT_TRUE(WaitUntil([&] { return FramesSentTo(hooks_, Id(kPointFrameApi)).size() >= sent + 2; }));
    }
    EXPECT_EQ(TopCount(), 1u);
    EXPECT_EQ(controller_->GetMotionProfileSequence(), sequence);
    EXPECT_EQ(PointsSentTo(hooks_, Id(kPointFrameApi)).size(), deviceCapacity + 1);

    // A clear sends sequence 0: the device empties and the handshake starts over.
    EXPECT_EQ(controller_->ClearMotionProfileTrajectories(), 0);
    // Both are checked without waiting: the host's side is reset by the time the clear returns,
    // while the device empties only after it has received the frame.
    EXPECT_EQ(controller_->GetMotionProfileSequence(), 0);
    EXPECT_EQ(TopCount(), 0u);
    ASSERT_TRUE(WaitUntil([&] { return ReadProfileStatus(*controller_).btmBufferCnt == 0; }));
    // An all-zero payload is what a clear leaves in the point frame. The wait above ensures it has
    // been recorded, since the device empties only on seeing it.
    EXPECT_EQ(DistinctFramesSentTo(hooks_, Id(kPointFrameApi)).back(), Payload{});
}

// The arguments are checked before anything is touched: a refused start must leave the state, the
// stream, the point frame and the main control frame as they were.
TEST_F(MotControllerWithBufferTest, AStartWithAModeOtherThanSixOrTenOrWithoutAStreamChangesNothing) {
    void* handle = CreateSmoothMoveStream(5, 10, 100);
    const auto stream = ShareStream(handle);
    const std::optional<Payload> mainBefore = StoredControlFrame(Id(kMainControlApi));
    ASSERT_TRUE(mainBefore.has_value());
    // Includes the neighbours 5, 7 and 11 of the two accepted modes, and -6, which must not pass
    // for 6.
    for (const int mode : {0, 1, 5, 7, 11, 15, -6}) {
        EXPECT_EQ(controller_->StartMotionProfile(stream, 1, mode), -2) << mode;
        EXPECT_EQ(controller_->GetLastError(), -2);
    }
    EXPECT_EQ(controller_->StartMotionProfile(nullptr, 1, 6), -2);
    EXPECT_EQ(controller_->GetMotionProfileState(), MotionProfileState::kNeverStarted);
    EXPECT_FALSE(controller_->IsStreaming());
    // -1 means that no sequence has been set yet. A clear would have made it 0, so this also shows
    // that the refused starts did not clear the buffers.
    EXPECT_EQ(controller_->GetMotionProfileSequence(), -1);
    // A read index of 0 shows that no point was taken from the stream.
    EXPECT_EQ(stream->ReadIndex(), 0u);
    EXPECT_FALSE(StoredControlFrame(Id(kPointFrameApi)).has_value());
    EXPECT_EQ(StoredControlFrame(Id(kMainControlApi)), mainBefore);
}

// The index of the first frame in the recorder's order that shows the enable demand, and how many
// distinct points went out before it.
size_t PointsSentBeforeEnable(const sim::TestHooks& hooks, uint32_t pointId, uint32_t mainId) {
    std::vector<Payload> points;
    for (const sim::RecordedEvent& e : hooks.Events()) {
        if (e.kind != sim::RecordedEvent::Kind::FrameFromRobot || e.data.size() < 8) continue;
        Payload p{};
        std::copy_n(e.data.begin(), 8, p.begin());
        // Clears are kept in this list too, so that each frame is compared with the one directly
        // before it; they are left out only in the final count.
        if (e.arbId == pointId && (points.empty() || points.back() != p)) points.push_back(p);
        // Matches mode 6 only. If no such demand was recorded, the loop runs to the end and all
        // the points are counted.
        if (e.arbId == mainId && DemandOf(p) == Demand{6, 1}) break;
    }
    return static_cast<size_t>(std::count_if(points.begin(), points.end(), [](const Payload& p) {
        return motion::DecodePointFrame(p.data()).sequence != 0;
    }));
}

// Runs 30 points of 20 ms through the controller's own streaming thread, so unlike the tests above
// it never calls the processor itself. It then stops the profile and starts it again in the same
// mode.
TEST_F(MotControllerWithBufferTest, AProfileGoesDisableFillEnableHoldAndARestartInTheSameModeHolds) {
    EnableRobot();
    void* handle = CreateSmoothMoveStream(30, 20, 2000);
    const auto stream = ShareStream(handle);
    constexpr uint32_t kMinBuffered = 10;
    ASSERT_EQ(controller_->StartMotionProfile(stream, kMinBuffered, 6), 0);
    EXPECT_TRUE(controller_->IsStreaming());
    ASSERT_TRUE(WaitUntil([&] { return controller_->GetMotionProfileState() == MotionProfileState::kFinished; }));
    bool finished = false;
    EXPECT_EQ(controller_->IsMotionProfileFinished(&finished), 0);
    EXPECT_TRUE(finished);
    // The finished state can be reached before the hold demand has gone out in the periodic main
    // frame, so the demand is waited for as well.
    ASSERT_TRUE(WaitUntil([&] { return LastDemandSentIs(hooks_, Id(kMainControlApi), Demand{6, 2}); }));
    // The filter drops what the main frame held before the start. Repeats are collapsed, so the
    // list must show exactly one step each of 0, 1 and 2.
    EXPECT_EQ(ProfileDemandsSentTo(hooks_, Id(kMainControlApi)), (std::vector<Demand>{{6, 0}, {6, 1}, {6, 2}}))
        << "disable, enable, hold";
    EXPECT_GE(PointsSentBeforeEnable(hooks_, Id(kPointFrameApi), Id(kMainControlApi)), kMinBuffered)
        << "the output is enabled only once the device holds minBufferedPts points";

    // Stopped: no longer finished, and the thread moves nothing more.
    controller_->StopMotionProfile();
    EXPECT_EQ(controller_->GetMotionProfileState(), MotionProfileState::kStopped);
    EXPECT_EQ(controller_->IsMotionProfileFinished(&finished), 0);
    EXPECT_FALSE(finished);

    // Restarted in the mode already applied: hold while the device buffer is emptied and refilled.
    hooks_.ClearEvents();
    {
        // The device is already empty and holding, so the streaming thread may leave the waiting
        // state on its very next pass. Holding the operation lock keeps that pass out until the
        // state the start left behind has been read.
        std::lock_guard<std::recursive_mutex> noPassMeanwhile(controller_->OperationMutex());
        // The state is read while the lock is still held. The block ends before the waits below,
        // because a lock held any longer would keep the streaming thread from ever finishing the
        // profile.
        ASSERT_EQ(controller_->StartMotionProfile(stream, kMinBuffered, 6), 0);
        EXPECT_EQ(controller_->GetMotionProfileState(), MotionProfileState::kWaitingForEmptyDevice);
    }
    ASSERT_TRUE(WaitUntil([&] { return controller_->GetMotionProfileState() == MotionProfileState::kFinished; }));
    ASSERT_TRUE(WaitUntil([&] { return LastDemandSentIs(hooks_, Id(kMainControlApi), Demand{6, 2}); }));
    // Not filtered this time: the events were cleared and the mode is already 6. There must be no
    // {6, 0}, as the output goes from hold straight to enable and back to hold.
    EXPECT_EQ(DemandsSentTo(hooks_, Id(kMainControlApi)), (std::vector<Demand>{{6, 2}, {6, 1}, {6, 2}}));
}

// With 3 points in the stream a minimum of 20 can never be reached, so waiting for that count
// alone would never end. It also covers mode 10, which ends in the same hold demand.
TEST_F(MotControllerWithBufferTest, AProfileShorterThanMinBufferedPointsStillRunsToItsEnd) {
    EnableRobot();
    void* handle = CreateSmoothMoveStream(3, 20, 500);
    ASSERT_EQ(controller_->StartMotionProfile(ShareStream(handle), 20, 10), 0);
    ASSERT_TRUE(WaitUntil([&] { return controller_->GetMotionProfileState() == MotionProfileState::kFinished; }));
    EXPECT_TRUE(WaitUntil([&] { return LastDemandSentIs(hooks_, Id(kMainControlApi), Demand{10, 2}); }));
}

struct ParamCase {
    const char* name;
    // A plain function pointer, so the lambdas in the cases must not capture anything; each
    // receives the controller and the timeout.
    ErrorCode (*call)(MotControllerWithBuffer_LowLevel&, int timeoutMs);
    uint32_t param;
    int32_t value;
};

class MotionProfileParamTest : public MotControllerWithBufferTest, public ::testing::WithParamInterface<ParamCase> {};

// The setter is given 1000 ms to see the echo, and 0 means that it came. The set frame must appear
// exactly once, since it is a single request and not a periodic frame.
TEST_P(MotionProfileParamTest, SetsItsParameterAndWaitsForTheEcho) {
    const ParamCase& c = GetParam();
    EXPECT_EQ(c.call(*controller_, 1000), 0);
    EXPECT_EQ(controller_->GetLastError(), 0);
    const std::vector<Payload> sets = FramesSentTo(hooks_, Id(kParamSetApi));
    ASSERT_EQ(sets.size(), 1u);
    const lowlevel::ConfigParamFrame frame = lowlevel::ConfigParamFrame::Decode(sets[0].data());
    EXPECT_EQ(frame.param, c.param);
    EXPECT_EQ(frame.value, c.value);
    EXPECT_EQ(frame.ordinal, 0u);
    EXPECT_EQ(frame.subValue, 0);
}

// The period goes out as given (25) and the interpolation switch as 1 or 0. Clearing the underrun
// flag sends the value 0.
INSTANTIATE_TEST_SUITE_P(Parameters, MotionProfileParamTest,
                         ::testing::Values(ParamCase{"ClearHasUnderrun",
                                                     [](MotControllerWithBuffer_LowLevel& c, int t) {
                                                         return c.ClearMotionProfileHasUnderrun(t);
                                                     },
                                                     119, 0},
                                           ParamCase{"TrajectoryPeriod",
                                                     [](MotControllerWithBuffer_LowLevel& c, int t) {
                                                         return c.ConfigMotionProfileTrajectoryPeriod(25, t);
                                                     },
                                                     120, 25},
                                           ParamCase{"InterpolationOn",
                                                     [](MotControllerWithBuffer_LowLevel& c, int t) {
                                                         return c.ConfigMotionProfileTrajectoryInterpolationEnable(true,
                                                                                                                   t);
                                                     },
                                                     121, 1},
                                           ParamCase{"InterpolationOff",
                                                     [](MotControllerWithBuffer_LowLevel& c, int t) {
                                                         return c.ConfigMotionProfileTrajectoryInterpolationEnable(
                                                             false, t);
                                                     },
                                                     121, 0}),
                         [](const ::testing::TestParamInfo<ParamCase>& info) { return std::string(info.param.name); });

TEST_F(MotControllerWithBufferTest, AStartClearsTheDevicesUnderrunFlag) {
    // The device underruns when enabled with nothing to run; the start's parameter 119 clears it.
    EnableRobot();
    // Mode 6 with demand 1 enables the output while the device buffer is empty, which raises the
    // flag. The later call differs only in that demand, 0, which disables the output again.
    ASSERT_EQ(controller_->Set(6, 0, 1, 0), 0);
    ASSERT_TRUE(WaitUntil([&] { return ReadProfileStatus(*controller_).hasUnderrun; }));
    ASSERT_EQ(controller_->Set(6, 0, 0, 0), 0);
    // Disabled first: an enabled device with nothing to run would flag the underrun again at once.
    ASSERT_TRUE(WaitUntil([&] { return ReadProfileStatus(*controller_).outputEnable == 0; }));
    // A minimum of 100 points keeps the output disabled during the fill, and 200 points of 50 ms
    // make a 10 s profile, so the device does not run dry and raise the flag again while the test
    // waits for it to clear.
    void* handle = CreateSmoothMoveStream(200, 50, 100);
    ASSERT_EQ(controller_->StartMotionProfile(ShareStream(handle), 100, 6), 0);
    // Read without waiting: the start has already sent the parameter when it returns. Set() adds
    // nothing here because it uses the main control frame, so the one entry comes from the start.
    const std::vector<Payload> sets = FramesSentTo(hooks_, Id(kParamSetApi));
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(lowlevel::ConfigParamFrame::Decode(sets[0].data()).param, 119u);
    EXPECT_TRUE(WaitUntil([&] { return !ReadProfileStatus(*controller_).hasUnderrun; }));
}

}  // namespace
}  // namespace zorv::aldrith::testing_support::mot_controller_with_buffer_test
