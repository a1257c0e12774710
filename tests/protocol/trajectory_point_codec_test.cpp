/*
 * Checks the bit layout of trajectory points and of the motion profile status against hand-worked
 * bytes. A point is encoded into a primary and an auxiliary payload, WithSequence stamps a
 * sequence number on a payload, and PayloadToBytes lays it out as the eight frame bytes that
 * DecodePointFrame reads. Values too large for their field are expected to saturate and set a
 * result of -2, while both payloads stay decodable. The status tests decode fixed frames, then
 * encode one back.
 */
#include "protocol/trajectory_point_codec.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace trajectory_point_codec_test {

namespace motion = zorv::aldrith::protocol::motion;
using motion::TrajectoryPoint;

namespace {

// Turns a payload into bytes in frame order, so the expectations read like the frame itself; byte
// 0 is the lowest byte of the 64-bit payload.
std::array<uint8_t, 8> Bytes(motion::PointPayload payload) {
    std::array<uint8_t, 8> bytes{};
    motion::PayloadToBytes(payload, bytes.data());
    return bytes;
}

// The primary and auxiliary values differ in every pair, and several are negative, so swapped
// halves or a lost sign show up in the bytes.
TrajectoryPoint SamplePoint() {
    TrajectoryPoint p;
    p.position = 0x123456;
    p.velocity = -2;
    p.arbFeedFwd = 0.5;
    p.auxPosition = -1;
    p.auxVelocity = 0x1234;
    p.auxArbFeedFwd = -0.5;
    p.profileSlotSelect0 = 2;
    p.profileSlotSelect1 = 1;
    p.isLastPoint = true;
    p.zeroPos = true;
    p.timeDur = 100;
    p.useAuxPID = true;
    return p;
}

}  // namespace

TEST(TrajectoryPointCodec, PrimaryAndAuxiliaryPayloadsCarryEachFieldInItsBits) {
    // Encoding leaves the sequence bits 7-6 of byte 0 clear, hence 0x2C and 0x14; velocity and
    // position go out high byte first.
    const motion::EncodedPoint encoded = motion::EncodeTrajectoryPoint(SamplePoint());
    EXPECT_EQ(encoded.result, 0);
    // slot 2 in bits 5-4, zeroPos bit 3, useAuxPID bit 2; isLast bit 7 + 100 ms; 63; -2; 0x123456.
    EXPECT_EQ(Bytes(encoded.primary), (std::array<uint8_t, 8>{0x2C, 0xE4, 63, 0xFF, 0xFE, 0x12, 0x34, 0x56}));
    // slot 1, no zeroPos; the same byte 1; -63; 0x1234; -1.
    EXPECT_EQ(Bytes(encoded.auxiliary), (std::array<uint8_t, 8>{0x14, 0xE4, 0xC1, 0x12, 0x34, 0xFF, 0xFF, 0xFF}));

    // With a default point only the duration is non-zero, which pins the defaults of the other
    // primary fields to zero or false.
    TrajectoryPoint plain;
    plain.timeDur = 5;
    EXPECT_EQ(Bytes(motion::EncodeTrajectoryPoint(plain).primary), (std::array<uint8_t, 8>{0, 5, 0, 0, 0, 0, 0, 0}));
}

TEST(TrajectoryPointCodec, DecodingAPointFrameGivesBackTheEncodedFields) {
    const TrajectoryPoint point = SamplePoint();
    // Sequence 3 sets the top two bits of byte 0, turning 0x2C into 0xEC; the fields below must
    // still decode as before.
    const auto bytes = Bytes(motion::WithSequence(motion::EncodeTrajectoryPoint(point).primary, 3));
    const motion::PointFrame frame = motion::DecodePointFrame(bytes.data());
    EXPECT_EQ(frame.sequence, 3);
    EXPECT_EQ(frame.profileSlotSelect, 2u);
    EXPECT_TRUE(frame.zeroPos);
    EXPECT_TRUE(frame.useAuxPID);
    EXPECT_TRUE(frame.isLastPoint);
    EXPECT_EQ(frame.durationMs, 100u);
    // The decoder returns the raw signed byte, not the fraction 0.5 that was encoded.
    EXPECT_EQ(frame.feedForward, 63);
    EXPECT_EQ(frame.velocity, -2);
    EXPECT_EQ(frame.position, 0x123456);
}

// 0.5 * 127 is 63.5 and must give 63, where rounding would give 64. Values beyond full scale are
// clamped to 127 or -127, so -128 is not produced. NaN needs its own path to 0, because converting
// it to an integer is undefined in C++.
TEST(TrajectoryPointCodec, FeedForwardIsScaledBy127AndTruncatedTowardZero) {
    const struct {
        double value;
        int8_t expected;
    } cases[] = {
        {0.5, 63},    {-0.5, -63},  {2.0, 127},     {-2.0, -127}, {1.0, 127},
        {-1.0, -127}, {0.999, 126}, {-0.999, -126}, {0.0, 0},     {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(motion::FeedForwardToInt8(c.value), c.expected) << c.value;
    }
    TrajectoryPoint p;
    p.arbFeedFwd = -0.5;
    // The same scaling seen through the encoder: -63 as a byte is 256 - 63 = 193, or 0xC1.
    EXPECT_EQ(Bytes(motion::EncodeTrajectoryPoint(p).primary)[2], 0xC1);
}

// The limits come from the field widths: 24 signed bits for position, 16 signed bits for velocity
// and 7 bits for duration. Dropped fractions are not an error, but saturation and NaN are reported
// as -2.
TEST(TrajectoryPointCodec, FieldsThatDoNotFitSaturateAndReportInvalidParam) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        double position;
        double velocity;
        // Unsigned, yet the two kinds of bad duration end differently: 300 saturates to 127, while
        // -5 converted to unsigned is expected to give 0.
        uint32_t timeDur;
        int32_t expectPosition;
        int32_t expectVelocity;
        uint32_t expectDuration;
        int expectResult;
    } cases[] = {
        {"largest that fit", 8388607, 32767, 127, 8388607, 32767, 127, 0},
        {"smallest that fit", -8388608, -32768, 0, -8388608, -32768, 0, 0},
        {"fractions truncate toward zero", -2.7, 2.7, 1, -2, 2, 1, 0},
        {"just beyond the fields", 8388608, 32768, 128, 8388607, 32767, 127, -2},
        {"just below the fields", -8388609, -32769, 1, -8388608, -32768, 1, -2},
        {"far beyond 32 bits", 1e12, -1e12, 300, 8388607, -32768, 127, -2},
        {"not a number", kNaN, kNaN, 1, 0, 0, 1, -2},
        {"negative duration", 0, 0, static_cast<uint32_t>(-5), 0, 0, 0, -2},
    };
    for (const auto& c : cases) {
        TrajectoryPoint p;
        p.position = c.position;
        p.velocity = c.velocity;
        // Both halves get the same position and velocity, so one set of expectations serves for
        // the two payloads.
        p.auxPosition = c.position;
        p.auxVelocity = c.velocity;
        p.timeDur = c.timeDur;
        p.useAuxPID = true;
        const motion::EncodedPoint encoded = motion::EncodeTrajectoryPoint(p);
        EXPECT_EQ(encoded.result, c.expectResult) << c.name;
        for (const motion::PointPayload payload : {encoded.primary, encoded.auxiliary}) {
            const auto bytes = Bytes(payload);
            const motion::PointFrame frame = motion::DecodePointFrame(bytes.data());
            EXPECT_EQ(frame.position, c.expectPosition) << c.name;
            EXPECT_EQ(frame.velocity, c.expectVelocity) << c.name;
            EXPECT_EQ(frame.durationMs, c.expectDuration) << c.name;
            // 128 is 0x80, exactly the last-point bit of byte 1, so an unclamped duration would
            // mark the point as the end of the profile.
            EXPECT_FALSE(frame.isLastPoint) << c.name << ": a long duration must not spill into the last-point bit";
        }
    }
}

// A slot has two bits, and masking would quietly turn 5 into 1; it is raised to 3 and reported
// instead. The points here leave useAuxPID at its default of false, so slot 1 is checked even
// then.
TEST(TrajectoryPointCodec, ProfileSlotsAboveThreeBecomeThree) {
    const struct {
        uint32_t slot0;
        uint32_t slot1;
        uint32_t expect0;
        uint32_t expect1;
        int expectResult;
    } cases[] = {
        {3, 0, 3, 0, 0},
        {5, 0, 3, 0, -2},
        {0, 4, 0, 3, -2},
        {static_cast<uint32_t>(-1), 1, 3, 1, -2},  // a negative slot is huge when taken unsigned
    };
    for (const auto& c : cases) {
        TrajectoryPoint p;
        p.profileSlotSelect0 = c.slot0;
        p.profileSlotSelect1 = c.slot1;
        const motion::EncodedPoint encoded = motion::EncodeTrajectoryPoint(p);
        EXPECT_EQ(encoded.result, c.expectResult) << c.slot0 << "/" << c.slot1;
        const auto primary = Bytes(encoded.primary);
        const auto auxiliary = Bytes(encoded.auxiliary);
        EXPECT_EQ(motion::DecodePointFrame(primary.data()).profileSlotSelect, c.expect0);
        EXPECT_EQ(motion::DecodePointFrame(auxiliary.data()).profileSlotSelect, c.expect1);
        // Slot 5 shifted to bit 4 is 0x50, whose bit 6 belongs to the sequence.
        EXPECT_EQ(motion::DecodePointFrame(primary.data()).sequence, 0) << "a slot must not spill into the sequence";
    }
}

// Counting goes from 3 back to 1, so 0 is not reused; it is what a freshly encoded payload
// carries.
TEST(TrajectoryPointCodec, SequenceBitsAndTheirOrder) {
    EXPECT_EQ(motion::NextSequence(0), 1);
    EXPECT_EQ(motion::NextSequence(1), 2);
    EXPECT_EQ(motion::NextSequence(2), 3);
    EXPECT_EQ(motion::NextSequence(3), 1);
    // Every bit is set except the two sequence bits, so disturbing any other bit would show: 0x3F
    // with sequence 2 becomes 0xBF.
    const motion::PointPayload payload = 0xFFFFFFFFFFFFFF3Full;
    EXPECT_EQ(motion::WithSequence(payload, 2), 0xFFFFFFFFFFFFFFBFull) << "only bits 7-6 of byte 0 change";
    EXPECT_EQ(motion::PayloadSequence(motion::WithSequence(payload, 3)), 3);
    // The old sequence is replaced, not merged: ORing 0 into 0xC0 would leave 3 behind.
    EXPECT_EQ(motion::WithSequence(0xC0, 0), 0u);
}

TEST(MotionProfileStatusCodec, DecodesEachFieldFromItsBits) {
    // The decoded values come from bytes 0-3; the 0xAA bytes are filler that must not leak into a
    // field.
    const uint8_t frame[8] = {0xFF, 0x7F, 200, 127, 0xAA, 0xAA, 0xAA, 0xAA};
    const motion::MotionProfileStatus s = motion::DecodeMotionProfileStatus(frame);
    EXPECT_TRUE(s.isUnderrun);
    EXPECT_TRUE(s.hasUnderrun);
    EXPECT_EQ(s.outputEnable, 3u);
    // The decoder keeps the raw value 3, and ReportedOutputEnable is the separate step that turns
    // it into 0.
    EXPECT_EQ(motion::ReportedOutputEnable(s.outputEnable), 0u);
    EXPECT_TRUE(s.isLast);
    EXPECT_EQ(s.profileSlotSelect0, 3u);
    EXPECT_TRUE(s.activePointValid);
    EXPECT_EQ(s.sequence, 3);
    EXPECT_EQ(s.profileSlotSelect1, 3u);
    EXPECT_EQ(s.btmBufferCnt, 200u);
    EXPECT_EQ(s.timeDurMs, 127u);

    // Set and clear flags are mixed so that swapped ones show up. In byte 1, 0x48 is sequence 2 in
    // bits 6-5 and slot 1 in bits 4-3.
    const uint8_t mixed[8] = {0x5A, 0x48, 3, 10};
    const motion::MotionProfileStatus m = motion::DecodeMotionProfileStatus(mixed);
    EXPECT_FALSE(m.isUnderrun);
    EXPECT_TRUE(m.hasUnderrun);
    EXPECT_EQ(m.outputEnable, 1u);
    EXPECT_TRUE(m.isLast);
    EXPECT_EQ(m.profileSlotSelect0, 1u);
    EXPECT_FALSE(m.activePointValid);
    EXPECT_EQ(m.sequence, 2);
    EXPECT_EQ(m.profileSlotSelect1, 1u);
    EXPECT_EQ(m.btmBufferCnt, 3u);
    EXPECT_EQ(m.timeDurMs, 10u);
}

TEST(MotionProfileStatusCodec, EncodingIsTheInverseAndSaturatesTheCounts) {
    const uint8_t mixed[8] = {0x5A, 0x48, 3, 10, 0, 0, 0, 0};
    // Left uninitialised, while the comparison below covers all eight bytes, so the encoder has to
    // write the zero bytes 4-7 too.
    uint8_t out[8];
    motion::EncodeMotionProfileStatus(motion::DecodeMotionProfileStatus(mixed), out);
    EXPECT_EQ(std::to_array(out), std::to_array(mixed));

    motion::MotionProfileStatus big;
    // Keeping only the low byte would send 300 as 44 and 1000 as 232; both counts must stop at
    // 255.
    big.btmBufferCnt = 300;
    big.timeDurMs = 1000;
    motion::EncodeMotionProfileStatus(big, out);
    EXPECT_EQ(out[2], 255);
    EXPECT_EQ(out[3], 255);
}

}  // namespace trajectory_point_codec_test
