/*
 * Feeds encoded point frames to the simulated device's motion-profile buffer and checks which
 * points it takes, how long each one runs and what its status frame reports. A point enters
 * through OnPointFrame under a two-bit sequence, Update spends time and turns waiting points into
 * the active one, and CurrentTarget and Status show the outcome. The echoed sequence in the status
 * tells the host that a point was taken, so a refused point must not be echoed. The last test
 * closes that loop with the host's own buffer, tick by tick.
 */
#include "sim/core/motion_profile_buffer.h"

#include <gtest/gtest.h>

#include <array>

#include "lowlevel/trajectory_point_top_buffer.h"

namespace motion_profile_buffer_test {

namespace motion = zorv::aldrith::motion;
using motion::MotionProfileOutput;
using zorv::aldrith::sim::MotionProfileBuffer;

namespace {

constexpr auto kEnable = MotionProfileOutput::kEnable;
constexpr auto kHold = MotionProfileOutput::kHold;
constexpr auto kDisable = MotionProfileOutput::kDisable;

// Tests name only the fields they care about, in the order declared here, as C++ demands of
// designated initializers; the rest stay at these defaults, such as 10 ms.
struct PointSpec {
    int position = 0;
    int velocity = 0;
    uint32_t durationMs = 10;
    bool isLast = false;
    bool zeroPos = false;
    bool useAux = false;
    uint32_t slot = 0;
};

// Returns only the primary half of the encoded point; the auxiliary half goes through AuxFrame
// under the same sequence.
std::array<uint8_t, 8> Frame(int sequence, const PointSpec& spec) {
    motion::TrajectoryPoint p;
    p.position = spec.position;
    p.velocity = spec.velocity;
    p.timeDur = spec.durationMs;
    p.isLastPoint = spec.isLast;
    p.zeroPos = spec.zeroPos;
    p.useAuxPID = spec.useAux;
    p.profileSlotSelect0 = spec.slot;
    p.profileSlotSelect1 = spec.slot;
    p.auxPosition = spec.position * 2;
    std::array<uint8_t, 8> bytes{};
    motion::PayloadToBytes(motion::WithSequence(motion::EncodeTrajectoryPoint(p).primary, sequence), bytes.data());
    return bytes;
}

std::array<uint8_t, 8> AuxFrame(int sequence, const PointSpec& spec) {
    motion::TrajectoryPoint p;
    p.auxPosition = spec.position * 2;
    p.timeDur = spec.durationMs;
    p.useAuxPID = true;
    p.profileSlotSelect1 = spec.slot;
    std::array<uint8_t, 8> bytes{};
    motion::PayloadToBytes(motion::WithSequence(motion::EncodeTrajectoryPoint(p).auxiliary, sequence), bytes.data());
    return bytes;
}

bool Send(MotionProfileBuffer& buffer, int sequence, const PointSpec& spec = {}) {
    return buffer.OnPointFrame(motion::kPointFrameApi, Frame(sequence, spec).data(), 8);
}

std::array<uint8_t, 8> StatusBytes(const MotionProfileBuffer& buffer) {
    uint8_t out[8];
    buffer.BuildStatusFrame(out);
    return std::to_array(out);
}

int EchoedSequence(const MotionProfileBuffer& buffer) { return (StatusBytes(buffer)[1] >> 5) & 3; }

}  // namespace

// A repeat of the last taken sequence is ignored, which lets the host resend a point until it is
// echoed. Sequence 0 differs: it is a clear command and returns true each time, even on an empty
// buffer, and after it 1 counts as new again.
TEST(MotionProfileBuffer, TakesOnlyNewNonZeroSequencesAndEchoesThem) {
    MotionProfileBuffer buffer;
    const struct {
        int sequence;
        bool taken;
        size_t count;
        int echo;
    } steps[] = {
        {1, true, 1, 1}, {1, false, 1, 1},                                     // the periodic repeat of the same point
        {2, true, 2, 2}, {3, true, 3, 3},  {3, false, 3, 3}, {1, true, 4, 1},  // after 3 comes 1 again
        {0, true, 0, 0},                                                       // sequence 0 empties the buffer
        {0, true, 0, 0}, {1, true, 1, 1},  // a fresh start after the clear takes 1 again
    };
    for (const auto& s : steps) {
        EXPECT_EQ(Send(buffer, s.sequence, {.position = s.sequence}), s.taken) << "sequence " << s.sequence;
        EXPECT_EQ(buffer.Count(), s.count) << "sequence " << s.sequence;
        EXPECT_EQ(EchoedSequence(buffer), s.echo) << "sequence " << s.sequence;
        EXPECT_EQ(StatusBytes(buffer)[2], s.count);
    }
}

TEST(MotionProfileBuffer, IgnoresShortFramesAndOtherApiParts) {
    MotionProfileBuffer buffer;
    const auto frame = Frame(1, {});
    EXPECT_FALSE(buffer.OnPointFrame(motion::kPointFrameApi, frame.data(), 7));
    EXPECT_FALSE(buffer.OnPointFrame(motion::kPointFrameApi, nullptr, 8));
    EXPECT_FALSE(buffer.OnPointFrame(0x40080, frame.data(), 8));
    EXPECT_EQ(buffer.Count(), 0u);
    EXPECT_EQ(EchoedSequence(buffer), 0);
}

TEST(MotionProfileBuffer, AFullBufferRefusesUntilAPointHasRun) {
    MotionProfileBuffer buffer(3);
    for (int seq = 1; seq <= 3; ++seq) ASSERT_TRUE(Send(buffer, seq, {.position = seq}));
    // Sequence 1 is new after 3, so only the full buffer can be the cause of the refusal.
    EXPECT_FALSE(Send(buffer, 1, {.position = 4})) << "no room";
    EXPECT_EQ(buffer.Count(), 3u);
    EXPECT_EQ(EchoedSequence(buffer), 3) << "the refused point is not echoed, so the host keeps repeating it";

    buffer.Update(1, kEnable);  // the first point leaves the buffer and becomes active
    EXPECT_EQ(buffer.Count(), 2u);
    EXPECT_TRUE(Send(buffer, 1, {.position = 4})) << "the repeat is taken once there is room";
    EXPECT_EQ(buffer.Count(), 3u);
}

TEST(MotionProfileBuffer, RunsEachPointForItsDurationInOrder) {
    MotionProfileBuffer buffer;
    Send(buffer, 1, {.position = 100, .velocity = 5, .durationMs = 20, .slot = 2});
    Send(buffer, 2, {.position = 200, .velocity = 6, .durationMs = 30});
    Send(buffer, 3, {.position = 300, .velocity = 7, .durationMs = 10, .isLast = true});

    EXPECT_FALSE(buffer.CurrentTarget().has_value()) << "nothing runs before the output is enabled";
    buffer.Update(50, kDisable);
    EXPECT_EQ(buffer.Count(), 3u) << "disable runs nothing";

    // Elapsed time adds up over the updates: 5 + 14 = 19 ms leaves the 20 ms point active, 1 more
    // starts the second, 29 leaves it 1 ms short of its 30, and 1 more starts the third. The 50 ms
    // under kDisable are not counted.
    const struct {
        int elapsedMs;
        double position;
        size_t waiting;
    } steps[] = {
        {5, 100, 2},   {14, 100, 2},  // 19 ms into the 20 ms point
        {1, 200, 1},                  // exactly at its end the next begins
        {29, 200, 1},  {1, 300, 0},   // the last point
        {100, 300, 0},                // held after its time is up
    };
    for (const auto& s : steps) {
        buffer.Update(s.elapsedMs, kEnable);
        const auto target = buffer.CurrentTarget();
        ASSERT_TRUE(target.has_value());
        EXPECT_EQ(target->position, s.position);
        EXPECT_EQ(buffer.Count(), s.waiting);
    }
    const auto status = buffer.Status();
    EXPECT_TRUE(status.activePointValid);
    EXPECT_TRUE(status.isLast);
    EXPECT_FALSE(status.isUnderrun) << "holding the last point is no underrun";
    EXPECT_EQ(status.timeDurMs, 10u);
    EXPECT_EQ(buffer.CurrentTarget()->velocity, 7);
}

TEST(MotionProfileBuffer, OneLongUpdateCrossesSeveralPoints) {
    MotionProfileBuffer buffer;
    for (int seq = 1; seq <= 3; ++seq) Send(buffer, seq, {.position = seq * 10, .durationMs = 10});
    // Time left over is carried into the next point: 25 ms is 10 for the first, 10 for the second
    // and 5 into the third.
    buffer.Update(25, kEnable);
    EXPECT_EQ(buffer.CurrentTarget()->position, 30);
    EXPECT_EQ(buffer.Count(), 0u);
}

TEST(MotionProfileBuffer, HoldFreezesTimeAndDisableDropsTheTarget) {
    MotionProfileBuffer buffer;
    Send(buffer, 1, {.position = 10, .durationMs = 10});
    Send(buffer, 2, {.position = 20, .durationMs = 10});
    buffer.Update(5, kEnable);
    buffer.Update(100, kHold);
    EXPECT_EQ(buffer.CurrentTarget()->position, 10);
    EXPECT_EQ(buffer.Status().outputEnable, 2u);
    buffer.Update(100, kDisable);
    EXPECT_FALSE(buffer.CurrentTarget().has_value());
    EXPECT_EQ((StatusBytes(buffer)[0] >> 4) & 3, 0);
    // Neither the hold nor the disable used up time: the point stood at 5 ms, reaches 9 here and
    // its full 10 with the next update, which starts the second point.
    buffer.Update(4, kEnable);
    EXPECT_EQ(buffer.CurrentTarget()->position, 10) << "the active point resumes where it stood";
    buffer.Update(1, kEnable);
    EXPECT_EQ(buffer.CurrentTarget()->position, 20);
}

TEST(MotionProfileBuffer, RunningDryIsAnUnderrunUntilAPointArrives) {
    MotionProfileBuffer buffer;
    Send(buffer, 1, {.position = 10, .velocity = 3, .durationMs = 10});
    // The point ends after 10 ms and nothing waits for the other 5, so the buffer underruns. The
    // mask 0xC1 below picks both underrun flags, bits 7 and 6, which must be set, and the valid
    // flag, bit 0, which must be clear.
    buffer.Update(15, kEnable);
    auto status = buffer.Status();
    EXPECT_TRUE(status.isUnderrun);
    EXPECT_TRUE(status.hasUnderrun);
    EXPECT_FALSE(status.activePointValid);
    EXPECT_EQ(StatusBytes(buffer)[0] & 0xC1, 0xC0);
    const auto held = buffer.CurrentTarget();
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->position, 10);
    EXPECT_EQ(held->velocity, 0) << "an underrun holds the last position";

    Send(buffer, 2, {.position = 20});
    buffer.Update(1, kEnable);
    status = buffer.Status();
    EXPECT_FALSE(status.isUnderrun);
    EXPECT_TRUE(status.hasUnderrun) << "sticky";
    EXPECT_EQ(buffer.CurrentTarget()->position, 20);
    buffer.ClearHasUnderrun();
    EXPECT_FALSE(buffer.Status().hasUnderrun);
}

TEST(MotionProfileBuffer, ANewPointFollowsAHeldLastPoint) {
    MotionProfileBuffer buffer;
    Send(buffer, 1, {.position = 10, .durationMs = 5, .isLast = true});
    // 50 ms is ten times the point's duration, yet isLast is still reported because the point is
    // held; the next point to arrive takes over at the following update.
    buffer.Update(50, kEnable);
    EXPECT_TRUE(buffer.Status().isLast);
    Send(buffer, 2, {.position = 20, .durationMs = 5});
    buffer.Update(1, kEnable);
    EXPECT_EQ(buffer.CurrentTarget()->position, 20);
    EXPECT_FALSE(buffer.Status().isLast);
}

TEST(MotionProfileBuffer, SequenceZeroDropsTheActivePointToo) {
    MotionProfileBuffer buffer;
    Send(buffer, 1, {.position = 10, .isLast = true});
    Send(buffer, 2, {.position = 20});
    buffer.Update(1, kEnable);
    ASSERT_TRUE(buffer.Status().activePointValid);
    // A clear acts at once, without an Update: the waiting point, the active one and the echo all
    // go.
    Send(buffer, 0);
    const auto status = buffer.Status();
    EXPECT_FALSE(status.activePointValid);
    EXPECT_FALSE(status.isLast);
    EXPECT_EQ(status.btmBufferCnt, 0u);
    EXPECT_EQ(status.sequence, 0);
}

// Expected bytes, summed from the bits: byte 0 is 0x10 + 0x08 + 0x04 + 0x01 = 0x1D, and byte 1 is
// 0x40 + 0x08 = 0x48. The main frame's slot is 2 and the auxiliary frame's is 1, so a mix-up of
// the two would show.
TEST(MotionProfileBuffer, StatusFrameCarriesTheActivePointInItsBits) {
    MotionProfileBuffer buffer;
    Send(buffer, 1, {.position = 10, .durationMs = 100, .isLast = true, .useAux = true, .slot = 2});
    buffer.OnPointFrame(motion::kAuxPointFrameApi, AuxFrame(1, {.position = 10, .durationMs = 100, .slot = 1}).data(),
                        8);
    Send(buffer, 2, {.position = 20});
    buffer.Update(1, kEnable);
    // byte 0: outputEnable 1 (bits 5-4), isLast (bit 3), slot0 2 (bits 2-1), valid (bit 0)
    // byte 1: echo 2 (bits 6-5), slot1 1 (bits 4-3); byte 2: one waiting; byte 3: 100 ms
    EXPECT_EQ(StatusBytes(buffer), (std::array<uint8_t, 8>{0x1D, 0x48, 1, 100, 0, 0, 0, 0}));
    EXPECT_EQ(buffer.CurrentTarget()->auxPosition, 20);
    EXPECT_EQ(buffer.CurrentTarget()->profileSlotSelect1, 1u);
}

TEST(MotionProfileBuffer, AnAuxiliaryFrameMayComeBeforeItsPoint) {
    MotionProfileBuffer buffer;
    const PointSpec spec{.position = 7, .useAux = true, .slot = 3};
    // False, since an auxiliary frame alone queues no point. Its values are kept until the main
    // frame with the same sequence arrives; 7 * 2 gives the 14 below.
    EXPECT_FALSE(buffer.OnPointFrame(motion::kAuxPointFrameApi, AuxFrame(1, spec).data(), 8));
    Send(buffer, 1, spec);
    buffer.Update(1, kEnable);
    EXPECT_EQ(buffer.CurrentTarget()->auxPosition, 14);
    EXPECT_EQ(buffer.CurrentTarget()->profileSlotSelect1, 3u);
}

TEST(MotionProfileBuffer, AZeroPositionPointAsksOnceWhenItStarts) {
    MotionProfileBuffer buffer;
    Send(buffer, 1, {.durationMs = 10});
    Send(buffer, 2, {.durationMs = 10, .zeroPos = true});
    // Update returns true when a zeroPos point becomes active: at 5 ms the first point still runs,
    // at 10 the second starts, and at 15 it is only still running.
    EXPECT_FALSE(buffer.Update(5, kEnable));
    EXPECT_TRUE(buffer.Update(5, kEnable));
    EXPECT_FALSE(buffer.Update(5, kEnable));
}

// The host's buffer and the simulated one, wired back to back: every point arrives once, in order,
// whatever the pace of status frames and updates, and the last one is held.
TEST(MotionProfileHandshake, TwoHundredPointsReachTheDeviceInOrderAndTheLastIsHeld) {
    motion::TrajectoryPointTopBuffer host;
    MotionProfileBuffer device(16);
    host.Clear();
    uint8_t frame[8] = {};  // the host's periodic point frame: zeros after the clear
    for (int i = 0; i < 200; ++i) {
        motion::TrajectoryPoint p;
        p.position = i * 10;
        p.timeDur = 10;
        p.isLastPoint = i == 199;
        ASSERT_EQ(host.Push(p), 0);
    }

    std::vector<int> ran;
    uint32_t maxCount = 0;
    // Each tick sends the frame, reads the status, then lets the host answer it, so a new frame
    // reaches the device one tick later. 200 points of 10 ms at 3 ms a tick need about 670 ticks,
    // and 5000 only bounds a handshake that got stuck.
    for (int tick = 0; tick < 5000 && !(device.Status().isLast && host.Count() == 0); ++tick) {
        device.OnPointFrame(motion::kPointFrameApi, frame, 8);  // the periodic frame, repeats included
        const motion::MotionProfileStatus status = device.Status();
        maxCount = std::max(maxCount, status.btmBufferCnt);
        // Returns nothing while the host has no next point to release; frame then keeps its bytes
        // and the device sees a repeat.
        if (const auto out = host.TakeNextForDevice(status.sequence)) motion::PayloadToBytes(out->primary, frame);
        // Start running once the device holds a few points, as the streaming thread does.
        const bool run = tick > 20;
        device.Update(3, run ? kEnable : kDisable);
        // A 10 ms point is seen in several 3 ms ticks, so only a changed position is recorded.
        // This needs neighbouring points to differ, which i * 10 gives.
        if (const auto target = device.CurrentTarget(); target && (ran.empty() || ran.back() != target->position)) {
            ran.push_back(static_cast<int>(target->position));
        }
    }
    ASSERT_EQ(ran.size(), 200u);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(ran[i], i * 10) << i;
    EXPECT_TRUE(device.Status().isLast);
    EXPECT_GE(maxCount, 10u) << "the device buffer filled before running";
    EXPECT_FALSE(device.Status().hasUnderrun) << "points arrive faster than they run";
    EXPECT_EQ(device.Count(), 0u);
}

}  // namespace motion_profile_buffer_test
