/*
 * Checks the queue that holds trajectory points until the device is ready for them. Push appends a
 * point, and TakeNextForDevice hands out the oldest one when the sequence echoed by the device
 * equals the buffer's own. Each handout moves the sequence on, so the caller must pass the new
 * number back before the next point is released. Clear has to come first: it empties the queue and
 * starts the handshake at 0.
 */
#include "lowlevel/trajectory_point_top_buffer.h"

#include <gtest/gtest.h>

#include <array>

namespace motion = zorv::aldrith::motion;
using motion::TrajectoryPoint;
using motion::TrajectoryPointTopBuffer;

namespace {

// The auxiliary position is offset by 1000 so that a test can tell which of the two payloads it
// decoded.
TrajectoryPoint PointAt(int position, bool useAux = false) {
    TrajectoryPoint p;
    p.position = position;
    p.auxPosition = position + 1000;
    p.timeDur = 10;
    p.useAuxPID = useAux;
    return p;
}

int PositionOf(motion::PointPayload payload) {
    uint8_t bytes[8];
    motion::PayloadToBytes(payload, bytes);
    return motion::DecodePointFrame(bytes).position;
}

}  // namespace

TEST(TrajectoryPointTopBuffer, HoldsTenThousandTwoHundredFortyPointsThenRefusesWithBufferFull) {
    TrajectoryPointTopBuffer buffer;
    buffer.Clear();
    for (int i = 0; i < 10240; ++i) ASSERT_EQ(buffer.Push(PointAt(i)), 0) << i;
    EXPECT_TRUE(buffer.IsFull());
    EXPECT_EQ(buffer.Remaining(), 0u);
    // Position -1 occurs in no accepted point, so a refused point that slipped in would show up in
    // the drain below.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(buffer.Push(PointAt(-1)), 6);
    EXPECT_EQ(buffer.Count(), 10240u);

    // The refused points went nowhere: draining yields exactly the accepted ones, in order.
    int echoed = 0;
    int handedOut = 0;
    while (const auto out = buffer.TakeNextForDevice(echoed)) {
        ASSERT_EQ(PositionOf(out->primary), handedOut);
        ++handedOut;
        // Plays the device's part by echoing the sequence just received. With a stale echo the
        // loop would end after one point.
        echoed = out->sequence;
    }
    EXPECT_EQ(handedOut, 10240);
    EXPECT_FALSE(buffer.IsFull());
    EXPECT_EQ(buffer.Remaining(), 10240u);
}

// Twelve points against a capacity of 10 must read as 0 remaining, not as an unsigned wrap of -2,
// and the two surplus points stay queued.
TEST(TrajectoryPointTopBuffer, ALoweredCapacityLeavesNothingRemaining) {
    TrajectoryPointTopBuffer buffer;
    for (int i = 0; i < 12; ++i) buffer.Push(PointAt(i));
    buffer.SetCapacity(10);
    EXPECT_EQ(buffer.Remaining(), 0u);
    EXPECT_TRUE(buffer.IsFull());
    EXPECT_EQ(buffer.Push(PointAt(0)), 6);
    EXPECT_EQ(buffer.Count(), 12u);
}

// Here -2 is a warning, not a refusal: slot 5 is limited to 3 and the point is queued.
TEST(TrajectoryPointTopBuffer, AClampedPointIsStillAppended) {
    TrajectoryPointTopBuffer buffer;
    buffer.Clear();
    TrajectoryPoint p = PointAt(7);
    p.profileSlotSelect0 = 5;
    EXPECT_EQ(buffer.Push(p), -2);
    ASSERT_EQ(buffer.Count(), 1u);
    const auto out = buffer.TakeNextForDevice(0);
    ASSERT_TRUE(out.has_value());
    uint8_t bytes[8];
    motion::PayloadToBytes(out->primary, bytes);
    EXPECT_EQ(motion::DecodePointFrame(bytes).profileSlotSelect, 3u);
}

TEST(TrajectoryPointTopBuffer, HandsOutOnePointPerEchoedSequenceInOrder) {
    TrajectoryPointTopBuffer buffer;
    for (int i = 0; i < 5; ++i) buffer.Push(PointAt(i));
    EXPECT_EQ(buffer.Sequence(), -1);
    EXPECT_FALSE(buffer.TakeNextForDevice(0).has_value()) << "nothing goes out before the first clear";

    buffer.Clear();
    for (int i = 0; i < 5; ++i) buffer.Push(PointAt(i * 10));
    EXPECT_FALSE(buffer.TakeNextForDevice(1).has_value()) << "the device still echoes another sequence";
    EXPECT_EQ(buffer.Count(), 5u);

    // After 3 the sequence goes back to 1; 0 is used just after a clear.
    const std::array<int, 5> expectedSequences = {1, 2, 3, 1, 2};
    int echoed = 0;
    for (int i = 0; i < 5; ++i) {
        const auto out = buffer.TakeNextForDevice(echoed);
        ASSERT_TRUE(out.has_value()) << i;
        EXPECT_EQ(out->sequence, expectedSequences[i]);
        EXPECT_EQ(motion::PayloadSequence(out->primary), expectedSequences[i]);
        EXPECT_EQ(PositionOf(out->primary), i * 10);
        EXPECT_FALSE(buffer.TakeNextForDevice(echoed).has_value()) << "one point per handshake";
        echoed = out->sequence;
    }
    // The echo matches here, so the empty queue alone holds the handout back, and the sequence
    // stays at 2.
    EXPECT_FALSE(buffer.TakeNextForDevice(echoed).has_value()) << "empty";
    EXPECT_EQ(buffer.Sequence(), 2);
}

// Both payloads of a point carry the same sequence. A point without auxiliary control leaves the
// second payload at 0.
TEST(TrajectoryPointTopBuffer, AuxiliaryPayloadOnlyForPointsThatUseIt) {
    TrajectoryPointTopBuffer buffer;
    buffer.Clear();
    buffer.Push(PointAt(1, true));
    buffer.Push(PointAt(2, false));
    const auto first = buffer.TakeNextForDevice(0);
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->useAuxPID);
    EXPECT_EQ(motion::PayloadSequence(first->auxiliary), 1);
    EXPECT_EQ(PositionOf(first->auxiliary), 1001);
    const auto second = buffer.TakeNextForDevice(1);
    ASSERT_TRUE(second.has_value());
    EXPECT_FALSE(second->useAuxPID);
    EXPECT_EQ(second->auxiliary, 0u);
}
