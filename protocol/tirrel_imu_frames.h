#pragma once

// The IMU on the wire: its two ID families, every frame it sends or hears (API part, whether it is
// scrambled, expected period) and every field of those frames, with the parameter numbers of its
// settings. The device layer decodes through these rows and the simulated IMU encodes through the
// same rows, so a layout lives here and nowhere else.

#include <array>
#include <cstdint>
#include <optional>

#include "lowlevel/frame_codec.h"
#include "lowlevel/status_frame_scrambling.h"

namespace zorv::aldrith::protocol::tirrel_imu {

// ---- ID families: type and manufacturer bits, OR the API part and the device number ----
inline constexpr uint32_t kOnBusFamilyBase = 0x15000000;
// An IMU cabled to a motor controller's data port answers under the controller's type.
inline constexpr uint32_t kThroughControllerFamilyBase = 0x02000000;
// Bits of an ID that are not type and manufacturer: API part and device number.
inline constexpr uint32_t kBelowFamilyMask = 0x00FFFFFF;

// ---- API parts (manufacturer bits included) ----
namespace api {
inline constexpr uint32_t kGeneralStatus = 0x42000;
inline constexpr uint32_t kCompass = 0x42040;
inline constexpr uint32_t kAccelerometerAngles = 0x42080;
inline constexpr uint32_t kResetStatus = 0x42100;
inline constexpr uint32_t kFusedHeading = 0x42140;
inline constexpr uint32_t kYawPitchRoll = 0x42200;
inline constexpr uint32_t kQuaternion = 0x42240;
inline constexpr uint32_t kAccumGyro = 0x42280;
inline constexpr uint32_t kFirmwareVersion = 0x42300;
inline constexpr uint32_t kGravityVector = 0x42400;
inline constexpr uint32_t kFaults = 0x42440;
inline constexpr uint32_t kStickyFaults = 0x42480;
inline constexpr uint32_t kControl = 0x42800;
inline constexpr uint32_t kParamRequest = 0x42C00;
inline constexpr uint32_t kParamResponse = 0x42C40;
inline constexpr uint32_t kParamSet = 0x42C80;
inline constexpr uint32_t kRawMagnetometer = 0x40CC0;
inline constexpr uint32_t kRawGyro = 0x41C40;
inline constexpr uint32_t kBiasedMagnetometer = 0x41CC0;
inline constexpr uint32_t kBiasedAccelerometer = 0x41D40;
}  // namespace api

// ---- The control frame: 2 bytes every 50 ms ----
namespace control {
inline constexpr uint8_t kLength = 2;
inline constexpr int32_t kPeriodMs = 50;
inline constexpr uint8_t kFirmwareFrameDisabledByte = 0;
inline constexpr uint8_t kFirmwareFrameDisabledBit = 7;
}  // namespace control

// ---- Status frames ----
// A scrambled frame keeps its selector in bits 1-0 of byte 7; the rest are sent as they are.
struct StatusFrame {
    uint32_t apiPart;
    bool scrambled;
    uint32_t periodMs;  // what the receiver expects, and so what the device sends
};

inline constexpr lowlevel::ScrambleSelectorBits kSelectorBits = lowlevel::ScrambleSelectorBits::kBits1_0;

namespace frame {
inline constexpr StatusFrame kGeneralStatus{api::kGeneralStatus, false, 100};
inline constexpr StatusFrame kCompass{api::kCompass, false, 100};
inline constexpr StatusFrame kRawMagnetometer{api::kRawMagnetometer, false, 20};
inline constexpr StatusFrame kRawGyro{api::kRawGyro, true, 100};
inline constexpr StatusFrame kBiasedMagnetometer{api::kBiasedMagnetometer, true, 100};
inline constexpr StatusFrame kBiasedAccelerometer{api::kBiasedAccelerometer, true, 100};
inline constexpr StatusFrame kAccelerometerAngles{api::kAccelerometerAngles, true, 100};
inline constexpr StatusFrame kFusedHeading{api::kFusedHeading, true, 10};
inline constexpr StatusFrame kYawPitchRoll{api::kYawPitchRoll, true, 10};
inline constexpr StatusFrame kQuaternion{api::kQuaternion, true, 100};
inline constexpr StatusFrame kAccumGyro{api::kAccumGyro, true, 20};
inline constexpr StatusFrame kGravityVector{api::kGravityVector, true, 100};
inline constexpr StatusFrame kFaults{api::kFaults, true, 100};
inline constexpr StatusFrame kStickyFaults{api::kStickyFaults, true, 100};
}  // namespace frame

inline constexpr std::array kStatusFrames = {
    frame::kGeneralStatus,       frame::kCompass,        frame::kRawMagnetometer, frame::kRawGyro,
    frame::kBiasedMagnetometer,  frame::kBiasedAccelerometer, frame::kAccelerometerAngles, frame::kFusedHeading,
    frame::kYawPitchRoll,        frame::kQuaternion,     frame::kAccumGyro,       frame::kGravityVector,
    frame::kFaults,              frame::kStickyFaults};

inline constexpr uint32_t kFirmwareVersionPeriodMs = 100;

// ---- Fields ----
// A run of `width` bits read big-endian: its most significant bit is bit `msb` of byte `byte`, and it
// continues into the following bytes.
struct Bits {
    uint8_t byte;
    uint8_t msb;
    uint8_t width;
};

// One value: the bits of `high` followed by those of `low` (width 0 when there is no second run),
// two's complement over the whole width when signed.
struct Field {
    Bits high;
    Bits low;
    bool isSigned;

    constexpr int Width() const { return high.width + low.width; }
};

struct Flag {
    uint8_t byte;
    uint8_t bit;
};

constexpr Field Signed(Bits bits) { return Field{bits, {0, 0, 0}, true}; }
constexpr Field Unsigned(Bits bits) { return Field{bits, {0, 0, 0}, false}; }
constexpr Field SignedJoined(Bits high, Bits low) { return Field{high, low, true}; }

namespace detail {
constexpr uint64_t Word(const uint8_t data[8]) {
    return (uint64_t{lowlevel::codec::ReadU(data, 0, 4)} << 32) | lowlevel::codec::ReadU(data, 4, 4);
}
constexpr int Shift(Bits b) { return 64 - (b.byte * 8 + (7 - b.msb)) - b.width; }
constexpr uint64_t Mask(int width) { return width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1; }
constexpr uint32_t ReadBits(uint64_t word, Bits b) {
    return b.width == 0 ? 0 : static_cast<uint32_t>((word >> Shift(b)) & Mask(b.width));
}
constexpr uint64_t WriteBits(uint64_t word, Bits b, uint32_t v) {
    if (b.width == 0) return word;
    const uint64_t mask = Mask(b.width) << Shift(b);
    return (word & ~mask) | ((uint64_t{v} << Shift(b)) & mask);
}
}  // namespace detail

constexpr int32_t Read(const uint8_t data[8], Field f) {
    const uint64_t word = detail::Word(data);
    const uint32_t raw = (detail::ReadBits(word, f.high) << f.low.width) | detail::ReadBits(word, f.low);
    return f.isSigned ? lowlevel::codec::SignExtend(raw, f.Width()) : static_cast<int32_t>(raw);
}

// Writes the low Width() bits of v; the caller keeps v in the field's range.
constexpr void Write(uint8_t data[8], Field f, int32_t v) {
    const auto raw = static_cast<uint32_t>(v);
    uint64_t word = detail::Word(data);
    word = detail::WriteBits(word, f.high, static_cast<uint32_t>(raw >> f.low.width));
    word = detail::WriteBits(word, f.low, raw);
    lowlevel::codec::Write(data, 0, 4, static_cast<uint32_t>(word >> 32));
    lowlevel::codec::Write(data, 4, 4, static_cast<uint32_t>(word));
}

constexpr bool Read(const uint8_t data[8], Flag f) { return lowlevel::codec::Bits(data[f.byte], f.bit, 1) != 0; }
constexpr void Write(uint8_t data[8], Flag f, bool on) { lowlevel::codec::SetBits(data[f.byte], f.bit, 1, on ? 1 : 0); }

// Three signed 16-bit values x, y, z in bytes 0-1, 2-3, 4-5: the raw and biased sensors, the raw
// gyro, the accelerometer angles and the gravity vector.
inline constexpr std::array<Field, 3> kXyz16{Signed({0, 7, 16}), Signed({2, 7, 16}), Signed({4, 7, 16})};

namespace general_status {
inline constexpr Field kTemperature = Signed({0, 7, 16});
inline constexpr double kDegreesCPerUnit = 1.0 / 256.0;
inline constexpr Field kMode = Unsigned({2, 4, 5});
inline constexpr Flag kBootCalibrating{3, 0};
inline constexpr Field kNoMotionBiasCount = Unsigned({4, 7, 4});
inline constexpr Field kTempCompensationCount = Unsigned({4, 3, 4});
inline constexpr Field kCalibrationMode = Unsigned({5, 7, 4});
inline constexpr Field kCalibrationError = Signed({6, 7, 8});
inline constexpr Field kUpTimeSeconds = Unsigned({7, 7, 8});
// Modes: 14 running, 15 and 16 in a user calibration, anything else still starting up.
inline constexpr int kModeReady = 14;
inline constexpr int kModeUserCalibration = 15;
inline constexpr int kModeUserCalibrationLast = 16;
}  // namespace general_status

// Headings and angles in 1/8192 of a turn.
inline constexpr double kDegreesPerHeadingUnit = 360.0 / 8192.0;

namespace compass {
inline constexpr Field kFieldStrength = Signed({2, 7, 16});
inline constexpr double kMicroteslaPerUnit = 0.15;
inline constexpr Field kHeading = Signed({5, 3, 20});
// The same heading kept to one turn: the low 13 bits of the field above.
inline constexpr Field kAbsoluteHeading = Unsigned({6, 4, 13});
}  // namespace compass

namespace raw_gyro {
inline constexpr double kDegreesPerSecondPerUnit = 1.0 / 16.4;
}

namespace accelerometer_angles {
inline constexpr double kDegreesPerUnit = 360.0 / 32768.0;
}

namespace fused_heading {
inline constexpr Field kHeading = Signed({0, 7, 20});
// All three set: the heading fuses the compass.
inline constexpr Field kFusingBits = Unsigned({2, 2, 3});
inline constexpr int32_t kFusingAllSet = 7;
inline constexpr Flag kValid{2, 3};
}  // namespace fused_heading

namespace yaw_pitch_roll {
// With the wide flag set, yaw carries four more low bits from byte 6: 1/2^17 of a turn.
inline constexpr Flag kWideYaw{6, 7};
inline constexpr Field kYaw = Signed({0, 7, 24});
inline constexpr Field kWideYaw28 = SignedJoined({0, 7, 24}, {6, 3, 4});
inline constexpr double kDegreesPerWideYawUnit = 360.0 / 131072.0;
inline constexpr Field kPitch = Signed({3, 7, 12});
inline constexpr Field kRoll = Signed({4, 3, 12});
}  // namespace yaw_pitch_roll

namespace quaternion {
// w, x, y, z; with the wide flag set each gains two low bits from byte 6.
inline constexpr Flag kWide{7, 2};
inline constexpr std::array<Field, 4> kNarrow{Signed({0, 7, 12}), Signed({1, 3, 12}), Signed({3, 7, 12}),
                                              Signed({4, 3, 12})};
inline constexpr std::array<Field, 4> kWideFields{
    SignedJoined({0, 7, 12}, {6, 1, 2}), SignedJoined({1, 3, 12}, {6, 3, 2}), SignedJoined({3, 7, 12}, {6, 5, 2}),
    SignedJoined({4, 3, 12}, {6, 7, 2})};
inline constexpr double kNarrowFullScale = 2047.0;
inline constexpr double kWideFullScale = 8191.0;
}  // namespace quaternion

namespace accum_gyro {
// With the wide flag set, x and y are 20 bits (their high nibbles in bytes 7 and 6); else 16.
inline constexpr Flag kWide{7, 3};
inline constexpr std::array<Field, 2> kNarrowXy{Signed({0, 7, 16}), Signed({2, 7, 16})};
inline constexpr std::array<Field, 2> kWideXy{SignedJoined({7, 7, 4}, {0, 7, 16}), SignedJoined({6, 3, 4}, {2, 7, 16})};
inline constexpr Field kZ = Signed({4, 7, 20});
}  // namespace accum_gyro

namespace gravity_vector {
inline constexpr double kFullScale = 32767.0;
}

// The fault and sticky-fault frames share one layout. faultBits bit i is row i: hardware, API,
// supply too low, boot duration enabled, saturated accelerometer, gyro and magnetometer, then the
// magnetometer, accelerometer and gyro faults.
inline constexpr std::array<Flag, 10> kFaultRows{
    {{4, 0}, {4, 1}, {4, 2}, {4, 3}, {0, 6}, {0, 7}, {0, 5}, {0, 0}, {1, 6}, {1, 7}}};

// ---- Parameters ----
namespace param {
inline constexpr int kYaw = 160;           // value in 1/64 degree
inline constexpr int kEnterCalibration = 165;  // value = calibration mode
inline constexpr int kFusedHeading = 166;  // whole degrees
inline constexpr int kAccumZAngle = 170;   // whole degrees
inline constexpr int kTemperatureCompensationDisable = 171;
inline constexpr int kClearStickyFaults = 390;
inline constexpr int kFactoryDefault = 500;
inline constexpr int kFactoryDefaultKey = 0xA5A5;
inline constexpr double kYawUnitsPerDegree = 64.0;
// Sub-values of 160 and 166.
inline constexpr uint8_t kSet = 0;
inline constexpr uint8_t kAdd = 1;
inline constexpr uint8_t kToCompass = 2;
}  // namespace param

}  // namespace zorv::aldrith::protocol::tirrel_imu
