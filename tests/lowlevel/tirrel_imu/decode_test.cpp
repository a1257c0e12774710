// The IMU's frame decoders and the shared field rows against literal bytes, and the state and name
// rules over every value.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "lowlevel/tirrel_imu_decode.h"
#include "lowlevel/tirrel_imu_lowlevel.h"
#include "protocol/tirrel_imu_frames.h"

namespace {

namespace ll = zorv::aldrith::lowlevel;
namespace wire = zorv::aldrith::protocol::tirrel_imu;
using Bytes = std::array<uint8_t, 8>;
using ll::LowLevelTirrelImu;

constexpr double kHeadingUnit = 360.0 / 8192.0;

TEST(TirrelImuDecode, YawPitchRollInBothYawForms) {
    double ypr[3];
    // Wide yaw, all 28 bits set: one step below zero. Pitch the largest 12-bit value, roll the smallest.
    ll::TirrelImu_DecodeYawPitchRoll(Bytes{0xFF, 0xFF, 0xFF, 0x7F, 0xF8, 0x00, 0x8F, 0x00}.data(), ypr);
    EXPECT_DOUBLE_EQ(ypr[0], -360.0 / 131072.0);
    EXPECT_DOUBLE_EQ(ypr[1], 2047 * kHeadingUnit);
    EXPECT_DOUBLE_EQ(ypr[2], -90.0);
    // Narrow yaw: the lowest 24-bit value; byte 6's low bits do not count.
    ll::TirrelImu_DecodeYawPitchRoll(Bytes{0x80, 0x00, 0x00, 0x00, 0x10, 0x01, 0x0F, 0x00}.data(), ypr);
    EXPECT_DOUBLE_EQ(ypr[0], -8388608 * kHeadingUnit);
    EXPECT_DOUBLE_EQ(ypr[1], 1 * kHeadingUnit);
    EXPECT_DOUBLE_EQ(ypr[2], 1 * kHeadingUnit);
}

TEST(TirrelImuDecode, QuaternionInBothWidths) {
    double q[4];
    // Wide: every field 0x7FF with extra bits 01 -> 8189 of 8191.
    ll::TirrelImu_DecodeQuaternion(Bytes{0x7F, 0xF7, 0xFF, 0x7F, 0xF7, 0xFF, 0x55, 0x04}.data(), q);
    for (double component : q) EXPECT_DOUBLE_EQ(component, 8189.0 / 8191.0);
    // Narrow: w the lowest 12-bit value, x 1, y -1, z 0; byte 6 does not count.
    ll::TirrelImu_DecodeQuaternion(Bytes{0x80, 0x00, 0x01, 0xFF, 0xF0, 0x00, 0xFF, 0x00}.data(), q);
    EXPECT_DOUBLE_EQ(q[0], -2048.0 / 2047.0);
    EXPECT_DOUBLE_EQ(q[1], 1.0 / 2047.0);
    EXPECT_DOUBLE_EQ(q[2], -1.0 / 2047.0);
    EXPECT_DOUBLE_EQ(q[3], 0.0);
}

TEST(TirrelImuDecode, AccumulatedGyroInBothForms) {
    double xyz[3];
    // 16-bit x and y; z from bytes 4, 5 and the high nibble of byte 6 (the low nibble is not x or y).
    ll::TirrelImu_DecodeAccumGyro(Bytes{0xFF, 0xFE, 0x00, 0x02, 0x80, 0x00, 0x0F, 0xF0}.data(), xyz);
    EXPECT_DOUBLE_EQ(xyz[0], -2 * kHeadingUnit);
    EXPECT_DOUBLE_EQ(xyz[1], 2 * kHeadingUnit);
    EXPECT_DOUBLE_EQ(xyz[2], -524288 * kHeadingUnit);
    // 20-bit x (high nibble in byte 7) and y (high nibble in byte 6's low nibble).
    ll::TirrelImu_DecodeAccumGyro(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x17, 0xF8}.data(), xyz);
    EXPECT_DOUBLE_EQ(xyz[0], -1 * kHeadingUnit);
    EXPECT_DOUBLE_EQ(xyz[1], 524287 * kHeadingUnit);
    EXPECT_DOUBLE_EQ(xyz[2], 17 * kHeadingUnit);
}

TEST(TirrelImuDecode, GravityVectorAndScaledWord) {
    double g[3];
    ll::TirrelImu_DecodeGravityVector(Bytes{0x7F, 0xFF, 0x80, 0x01, 0x00, 0x00, 0xAA, 0xAA}.data(), g);
    EXPECT_DOUBLE_EQ(g[0], 1.0);
    EXPECT_DOUBLE_EQ(g[1], -1.0);
    EXPECT_DOUBLE_EQ(g[2], 0.0);
    EXPECT_DOUBLE_EQ(ll::TirrelImu_DecodeU16Scaled(Bytes{0x19, 0x80, 0, 0, 0, 0, 0, 0}.data()), 6528.0 / 2048.0);
}

TEST(TirrelImuDecode, QuaternionToAnglesAtRestAndAtTheAsinLimit) {
    double ypr[3];
    const double identity[4] = {1, 0, 0, 0};
    ll::TirrelImu_QuaternionToYawPitchRoll(identity, ypr);
    EXPECT_EQ(ypr[0], 0.0);
    EXPECT_EQ(ypr[1], 0.0);
    EXPECT_EQ(ypr[2], 0.0);
    // 2(wy - xz) a hair above 1 from rounding: clamped, 90 degrees rather than NaN.
    const double h = std::sqrt(0.5) + 1e-9;
    const double overshoot[4] = {h, 0, h, 0};
    ll::TirrelImu_QuaternionToYawPitchRoll(overshoot, ypr);
    EXPECT_DOUBLE_EQ(ypr[2], 90.0);
}

TEST(TirrelImuDecode, EachFaultRowIsItsOwnBit) {
    struct Row {
        int byte;
        int bit;
    };
    // Hardware, API, supply, boot duration, saturated accel/gyro/mag, mag, accel, gyro.
    const Row rows[10] = {{4, 0}, {4, 1}, {4, 2}, {4, 3}, {0, 6}, {0, 7}, {0, 5}, {0, 0}, {1, 6}, {1, 7}};
    for (int i = 0; i < 10; ++i) {
        Bytes frame{};
        frame[static_cast<size_t>(rows[i].byte)] = static_cast<uint8_t>(1 << rows[i].bit);
        EXPECT_EQ(ll::TirrelImu_DecodeFaultBits(frame.data()), 1 << i) << "row " << i;
    }
    // The bits of no row (the selector, the boot-into-motion bits) are not faults.
    EXPECT_EQ(ll::TirrelImu_DecodeFaultBits(Bytes{0x1E, 0x3F, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF}.data()), 0);
}

TEST(TirrelImuDecode, StateRuleOverEveryMode) {
    for (int mode = 0; mode < 32; ++mode) {
        const int expected = mode == 14 ? 2 : (mode == 15 || mode == 16) ? 3 : 1;
        EXPECT_EQ(LowLevelTirrelImu::StateFromMode(true, mode), expected) << "mode " << mode;
        EXPECT_EQ(LowLevelTirrelImu::StateFromMode(false, mode), 0) << "mode " << mode;
    }
}

TEST(TirrelImuDecode, StateAndCalibrationModeNames) {
    const std::pair<int, const char*> states[] = {{0, "NoComm"},          {1, "Initializing"}, {2, "Ready"},
                                                  {3, "UserCalibration"}, {4, "Unknown"},      {-1, "Unknown"}};
    for (const auto& [state, name] : states) EXPECT_EQ(LowLevelTirrelImu::StateToString(state), name) << state;
    const std::pair<int, const char*> modes[] = {
        {0, "BootTareGyroAccel"}, {1, "Temperature"},   {2, "Magnetometer12Pt"}, {3, "Magnetometer360"},
        {4, "Unknown"},           {5, "Accelerometer"}, {6, "Unknown"}};
    for (const auto& [mode, name] : modes) EXPECT_EQ(LowLevelTirrelImu::CalibrationModeToString(mode), name) << mode;
}

// The rows the simulated IMU encodes with, written and read back against literal bytes.
TEST(TirrelImuFrameRows, WriteThenReadJoinedAndSplitFields) {
    Bytes frame{};
    wire::WriteJoined(frame.data(), wire::yaw_pitch_roll::kWideYaw28, -1);
    zorv::aldrith::protocol::WriteFlag(frame.data(), wire::yaw_pitch_roll::kWideYaw, true);
    EXPECT_EQ(frame, (Bytes{0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x8F, 0x00}));

    frame = {};
    wire::WriteJoined(frame.data(), wire::accum_gyro::kWideXy[0], -524287);
    wire::WriteJoined(frame.data(), wire::accum_gyro::kWideXy[1], -1);
    zorv::aldrith::protocol::WriteField(frame.data(), wire::accum_gyro::kZ, 0x12345);
    EXPECT_EQ(frame, (Bytes{0x00, 0x01, 0xFF, 0xFF, 0x12, 0x34, 0x5F, 0x80}));
    EXPECT_EQ(wire::ReadJoined(frame.data(), wire::accum_gyro::kWideXy[0]), -524287);
    EXPECT_EQ(wire::ReadJoined(frame.data(), wire::accum_gyro::kWideXy[1]), -1);
    EXPECT_EQ(zorv::aldrith::protocol::ReadField(frame.data(), wire::accum_gyro::kZ), 0x12345);
    // A joined field saturates what does not fit rather than wrapping to the other sign.
    wire::WriteJoined(frame.data(), wire::accum_gyro::kWideXy[0], 1 << 20);
    EXPECT_EQ(wire::ReadJoined(frame.data(), wire::accum_gyro::kWideXy[0]), (1 << 19) - 1);

    // A compass heading of 370 degrees: 8420 units; the bounded heading keeps the low 13 bits (228).
    frame = {};
    zorv::aldrith::protocol::WriteField(frame.data(), wire::compass::kHeading, 8420);
    EXPECT_EQ(frame, (Bytes{0, 0, 0, 0, 0, 0x00, 0x20, 0xE4}));
    EXPECT_EQ(zorv::aldrith::protocol::ReadField(frame.data(), wire::compass::kAbsoluteHeading), 228);
    EXPECT_NEAR(zorv::aldrith::protocol::ReadField(frame.data(), wire::compass::kAbsoluteHeading) * kHeadingUnit, 10.0,
                0.05);
}

}  // namespace

namespace {

// Every field of every frame row: it reads back what was written, no other field of its frame sees
// it, and in a scrambled frame it stays clear of the selector bits.
TEST(TirrelImuFrameRows, FieldsOfEachFrameAreDisjointAndClearOfTheSelector) {
    namespace protocol = zorv::aldrith::protocol;
    for (const protocol::FrameRow& row : wire::kStatusFrames) {
        for (const protocol::FieldRow& field : row.fields) {
            SCOPED_TRACE(std::string(row.name) + " / " + field.name);
            Bytes frame{};
            protocol::WriteAny(frame.data(), field.form, -1);
            protocol::WriteAny(frame.data(), field.form, 1);
            EXPECT_EQ(protocol::ReadAny(frame.data(), field.form), 1);
            // Every bit of the field set: -1 when signed, the largest value when not.
            frame = {};
            protocol::WriteAny(frame.data(), field.form, -1);
            if (protocol::ReadAny(frame.data(), field.form) == 0) protocol::WriteAny(frame.data(), field.form, INT32_MAX);
            for (const protocol::FieldRow& other : row.fields) {
                if (&other == &field) continue;
                EXPECT_EQ(protocol::ReadAny(frame.data(), other.form), 0) << other.name;
            }
            if (row.selector) {
                EXPECT_EQ(frame[7] & 3, 0) << "touches the scramble selector";
            }
        }
    }
}

}  // namespace
