#pragma once

// The IMU on the wire: its two ID families, every frame it sends or hears (API part, whether it is
// scrambled, expected period) and every field of those frames, with the parameter numbers of its
// settings. The device layer decodes through these rows and the simulated IMU encodes through the
// same rows, so a layout lives here and nowhere else.

#include <array>
#include <cstdint>
#include <optional>

#include "protocol/arbitration_id.h"
#include "protocol/bit_field.h"
#include "protocol/device_families.h"
#include "protocol/frame_codec.h"
#include "protocol/frame_row.h"
#include "protocol/plain_frame.h"
#include "protocol/status_frame_scrambling.h"

namespace zorv::aldrith::protocol::tirrel_imu {

// ---- ID families ----
// Device type and manufacturer bits, from the families table.
inline constexpr uint32_t kFamilyBase = FamilyRow(DeviceFamilyId::kTirrelImu).FamilyBase();
// The device's base ID is its device-type bits alone, OR the device number: the API parts below
// carry the manufacturer bits. An IMU cabled to a motor controller's data port answers under the
// controller's type.
inline constexpr uint32_t kOnBusDeviceTypeBits =
    arbid::DeviceTypeBits(FamilyRow(DeviceFamilyId::kTirrelImu).deviceType);
inline constexpr uint32_t kThroughControllerDeviceTypeBits =
    arbid::DeviceTypeBits(FamilyRow(DeviceFamilyId::kMorvoQrk).deviceType);
// Bits of an ID that are not the device type: manufacturer, API part and device number.
inline constexpr uint32_t kBelowDeviceTypeMask = arbid::kManufacturerApiMask | arbid::kDeviceNumberMask;

// ---- API parts (manufacturer bits included) ----
namespace api {
inline constexpr uint32_t kGeneralStatus = 0x42000;
inline constexpr uint32_t kCompass = 0x42040;
inline constexpr uint32_t kAccelerometerAngles = 0x42080;
// The second model's supply voltage: the device layer has no getter for it, the self-test shows it.
inline constexpr uint32_t kSupplyVoltage = 0x420C0;
inline constexpr uint32_t kResetStatus = 0x42100;
inline constexpr uint32_t kFusedHeading = 0x42140;
inline constexpr uint32_t kYawPitchRoll = 0x42200;
inline constexpr uint32_t kQuaternion = 0x42240;
inline constexpr uint32_t kAccumGyro = 0x42280;
inline constexpr uint32_t kFirmwareVersion = 0x42300;
// Class 8, indices 14 and 15: the self-test gathers them and shows nothing of them.
inline constexpr uint32_t kStatus8_14 = 0x42380;
inline constexpr uint32_t kStatus8_15 = 0x423C0;
inline constexpr uint32_t kGravityVector = 0x42400;
inline constexpr uint32_t kFaults = 0x42440;
inline constexpr uint32_t kStickyFaults = 0x42480;
inline constexpr uint32_t kControl = 0x42800;
// Byte 0 = 1 starts the mount-pose calibration (the diagnostics server's calibrate action).
inline constexpr uint32_t kMountPoseCalibration = 0x42840;
inline constexpr uint32_t kParamRequest = 0x42C00;
inline constexpr uint32_t kParamResponse = 0x42C40;
inline constexpr uint32_t kParamSet = 0x42C80;
inline constexpr uint32_t kRawMagnetometer = 0x40CC0;
inline constexpr uint32_t kRawGyro = 0x41C40;
inline constexpr uint32_t kBiasedMagnetometer = 0x41CC0;
inline constexpr uint32_t kBiasedAccelerometer = 0x41D40;
}  // namespace api

// The API classes of the IMU's frames that travel under a motor controller's IDs when the IMU is
// cabled to its data port: status (3, 7, 8), control (10) and parameters (11).
inline constexpr uint32_t kThroughControllerApiClasses[] = {
    arbid::ApiClass(api::kRawMagnetometer), arbid::ApiClass(api::kRawGyro), arbid::ApiClass(api::kGeneralStatus),
    arbid::ApiClass(api::kControl),         arbid::ApiClass(api::kParamRequest)};

// The second model lights its LED on the mount-pose calibration's API part.
inline constexpr PlainFrame kSecondModelBlink{api::kMountPoseCalibration, 1, {0x80}};
// Enters calibration, whatever its kind, on the device's own IDs or, cabled to a motor controller,
// on the controller's (the IDs below without the device number).
inline constexpr PlainFrame kEnterCalibration{api::kParamSet, 8, {0x0A, 0x50, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00}};
inline constexpr uint32_t kEnterCalibrationOnBusId = kOnBusDeviceTypeBits | kEnterCalibration.apiPart;
inline constexpr uint32_t kEnterCalibrationThroughControllerId =
    kThroughControllerDeviceTypeBits | kEnterCalibration.apiPart;

// ---- The control frame: 2 bytes every 50 ms ----
namespace control {
inline constexpr uint8_t kLength = 2;
inline constexpr int32_t kPeriodMs = 50;
inline constexpr Flag kFirmwareFrameDisabled{0, 7};
}  // namespace control

// ---- Fields ----
// Most fields are one big-endian run (protocol/bit_field.h). A few wide values are split over two
// runs: the bits of `high`, then those of `low`, two's complement over both.
struct JoinedField {
    BitField high;
    BitField low;
};

constexpr int Width(JoinedField f) { return f.high.width + f.low.width; }

constexpr int32_t ReadJoined(const uint8_t data[8], JoinedField f) {
    const auto raw =
        (static_cast<uint32_t>(ReadField(data, f.high)) << f.low.width) | static_cast<uint32_t>(ReadField(data, f.low));
    return codec::SignExtend(raw, Width(f));
}

// Writes value saturated to the joined field's range; the other bits of the frame are kept.
constexpr void WriteJoined(uint8_t data[8], JoinedField f, int64_t value) {
    const int64_t bound = int64_t{1} << (Width(f) - 1);
    const auto raw = static_cast<uint32_t>(static_cast<uint64_t>(Saturate(value, -bound, bound - 1)));
    WriteField(data, f.high, (raw >> f.low.width) & ((uint32_t{1} << f.high.width) - 1));
    WriteField(data, f.low, raw & ((uint32_t{1} << f.low.width) - 1));
}

constexpr BitField Signed(uint8_t byte, uint8_t bit, uint8_t width) { return BitField{byte, bit, width, true}; }
constexpr BitField Unsigned(uint8_t byte, uint8_t bit, uint8_t width) { return BitField{byte, bit, width, false}; }

// Three signed 16-bit values x, y, z in bytes 0-1, 2-3, 4-5: the raw and biased sensors, the raw
// gyro, the accelerometer angles and the gravity vector.
inline constexpr std::array<BitField, 3> kXyz16{Signed(0, 7, 16), Signed(2, 7, 16), Signed(4, 7, 16)};

namespace general_status {
inline constexpr BitField kTemperature = Signed(0, 7, 16);
inline constexpr double kDegreesCPerUnit = 1.0 / 256.0;
inline constexpr BitField kMode = Unsigned(2, 4, 5);
inline constexpr Flag kBootCalibrating{3, 0};
inline constexpr BitField kNoMotionBiasCount = Unsigned(4, 7, 4);
inline constexpr BitField kTempCompensationCount = Unsigned(4, 3, 4);
inline constexpr BitField kCalibrationMode = Unsigned(5, 7, 4);
inline constexpr BitField kCalibrationError = Signed(6, 7, 8);
inline constexpr BitField kUpTimeSeconds = Unsigned(7, 7, 8);
// What the self test shows besides: the boot calibration it calls biasing, the no-motion biasing
// switch, the robot lock, the temperature calibration state (bits 1-0 of byte 5) with its switch,
// and the last calibration error in the low nibble of byte 5.
inline constexpr Flag kBiasing = kBootCalibrating;
inline constexpr Flag kNoMotionBiasing{3, 1};
inline constexpr Flag kRobotLocked{3, 2};
inline constexpr BitField kTemperatureCalibration = Unsigned(5, 1, 2);
inline constexpr Flag kTemperatureCompensationDisabled{5, 2};
inline constexpr BitField kLastCalibrationError = Signed(5, 3, 4);
// Modes: 14 running, 15 and 16 in a user calibration, anything else still starting up.
inline constexpr int kModeReady = 14;
inline constexpr int kModeUserCalibration = 15;
inline constexpr int kModeUserCalibrationLast = 16;
}  // namespace general_status

// Headings and angles in 1/8192 of a turn.
inline constexpr double kDegreesPerHeadingUnit = 360.0 / 8192.0;

namespace compass {
inline constexpr BitField kFieldStrength = Signed(2, 7, 16);
inline constexpr double kMicroteslaPerUnit = 0.15;
inline constexpr BitField kHeading = Signed(5, 3, 20);
// The same heading kept to one turn: the low 13 bits of the field above.
inline constexpr BitField kAbsoluteHeading = Unsigned(6, 4, 13);
}  // namespace compass

namespace raw_gyro {
inline constexpr double kDegreesPerSecondPerUnit = 1.0 / 16.4;
}

namespace accelerometer_angles {
inline constexpr double kDegreesPerUnit = 360.0 / 32768.0;
}

namespace fused_heading {
inline constexpr BitField kHeading = Signed(0, 7, 20);
// All three set: the heading fuses the compass.
inline constexpr BitField kFusingBits = Unsigned(2, 2, 3);
inline constexpr int32_t kFusingAllSet = 7;
inline constexpr Flag kValid{2, 3};
// The whole flags nibble, the good-criteria count and the fusion faults, as the self test shows them.
inline constexpr BitField kFlags = Unsigned(2, 3, 4);
inline constexpr BitField kGoodCriteria = Unsigned(3, 3, 4);
inline constexpr BitField kFaults = Unsigned(4, 7, 8);
inline constexpr BitField kStickyFaults = Unsigned(5, 7, 8);
}  // namespace fused_heading

// The raw accelerometer frame: three signed 16-bit axes (kXyz16), and a flag saying they read in g.
namespace accelerometer {
inline constexpr Flag kInG{7, 2};
}  // namespace accelerometer

namespace yaw_pitch_roll {
// With the wide flag set, yaw carries four more low bits from byte 6: 1/2^17 of a turn.
inline constexpr Flag kWideYaw{6, 7};
inline constexpr BitField kYaw = Signed(0, 7, 24);
inline constexpr BitField kYawLowBits = Unsigned(6, 3, 4);
inline constexpr JoinedField kWideYaw28{Unsigned(0, 7, 24), kYawLowBits};
inline constexpr double kDegreesPerWideYawUnit = 360.0 / 131072.0;
inline constexpr BitField kPitch = Signed(3, 7, 12);
inline constexpr BitField kRoll = Signed(4, 3, 12);
}  // namespace yaw_pitch_roll

namespace quaternion {
// w, x, y, z; with the wide flag set each gains two low bits from byte 6.
inline constexpr Flag kWide{7, 2};
inline constexpr std::array<BitField, 4> kNarrow{Signed(0, 7, 12), Signed(1, 3, 12), Signed(3, 7, 12),
                                                 Signed(4, 3, 12)};
inline constexpr std::array<BitField, 4> kLowBits{Unsigned(6, 1, 2), Unsigned(6, 3, 2), Unsigned(6, 5, 2),
                                                  Unsigned(6, 7, 2)};
inline constexpr std::array<JoinedField, 4> kWideFields{
    JoinedField{Unsigned(0, 7, 12), kLowBits[0]}, JoinedField{Unsigned(1, 3, 12), kLowBits[1]},
    JoinedField{Unsigned(3, 7, 12), kLowBits[2]}, JoinedField{Unsigned(4, 3, 12), kLowBits[3]}};
inline constexpr double kNarrowFullScale = 2047.0;
inline constexpr double kWideFullScale = 8191.0;
}  // namespace quaternion

namespace accum_gyro {
// With the wide flag set, x and y are 20 bits (their high nibbles in bytes 7 and 6); else 16.
inline constexpr Flag kWide{7, 3};
inline constexpr std::array<BitField, 2> kNarrowXy{Signed(0, 7, 16), Signed(2, 7, 16)};
inline constexpr std::array<BitField, 2> kHighNibbles{Unsigned(7, 7, 4), Unsigned(6, 3, 4)};
inline constexpr std::array<JoinedField, 2> kWideXy{JoinedField{kHighNibbles[0], Unsigned(0, 7, 16)},
                                                    JoinedField{kHighNibbles[1], Unsigned(2, 7, 16)}};
inline constexpr BitField kZ = Signed(4, 7, 20);
}  // namespace accum_gyro

namespace gravity_vector {
inline constexpr double kFullScale = 32767.0;
}

// The fault and sticky-fault frames share one layout. faultBits bit i is row i: hardware, API,
// supply too low, boot duration enabled, saturated accelerometer, gyro and magnetometer, then the
// magnetometer, accelerometer and gyro faults.
inline constexpr std::array<Flag, 10> kFaultRows{
    {{4, 0}, {4, 1}, {4, 2}, {4, 3}, {0, 6}, {0, 7}, {0, 5}, {0, 0}, {1, 6}, {1, 7}}};
// The second model's boot-into-motion fault: bit 2 of byte 0 of the same frames.
inline constexpr Flag kBootIntoMotion{0, 2};

// ---- Status frames: one row each, with every field it carries ----
// A scrambled frame keeps its selector in bits 1-0 of byte 7. The period is what the receiver
// expects, and so what the device sends.
inline constexpr ScrambleSelectorBits kSelectorBits = ScrambleSelectorBits::kBits1_0;

namespace rows {
inline constexpr FieldRow kGeneralStatus[] = {
    {"temperature", general_status::kTemperature},
    {"mode", general_status::kMode},
    {"boot calibrating", general_status::kBootCalibrating},
    {"no-motion bias count", general_status::kNoMotionBiasCount},
    {"temperature compensation count", general_status::kTempCompensationCount},
    {"calibration mode", general_status::kCalibrationMode},
    {"calibration error", general_status::kCalibrationError},
    {"up time", general_status::kUpTimeSeconds}};
inline constexpr FieldRow kCompass[] = {{"field strength", compass::kFieldStrength}, {"heading", compass::kHeading}};
inline constexpr FieldRow kXyz[] = {{"x", kXyz16[0]}, {"y", kXyz16[1]}, {"z", kXyz16[2]}};
inline constexpr FieldRow kFusedHeading[] = {
    {"heading", fused_heading::kHeading}, {"fusing", fused_heading::kFusingBits}, {"valid", fused_heading::kValid}};
inline constexpr FieldRow kYawPitchRoll[] = {{"yaw", yaw_pitch_roll::kYaw},
                                             {"yaw low bits", yaw_pitch_roll::kYawLowBits},
                                             {"wide yaw", yaw_pitch_roll::kWideYaw},
                                             {"pitch", yaw_pitch_roll::kPitch},
                                             {"roll", yaw_pitch_roll::kRoll}};
inline constexpr FieldRow kQuaternion[] = {{"w", quaternion::kNarrow[0]},
                                           {"x", quaternion::kNarrow[1]},
                                           {"y", quaternion::kNarrow[2]},
                                           {"z", quaternion::kNarrow[3]},
                                           {"w low bits", quaternion::kLowBits[0]},
                                           {"x low bits", quaternion::kLowBits[1]},
                                           {"y low bits", quaternion::kLowBits[2]},
                                           {"z low bits", quaternion::kLowBits[3]},
                                           {"wide", quaternion::kWide}};
inline constexpr FieldRow kAccumGyro[] = {{"x", accum_gyro::kNarrowXy[0]},
                                          {"y", accum_gyro::kNarrowXy[1]},
                                          {"x high bits", accum_gyro::kHighNibbles[0]},
                                          {"y high bits", accum_gyro::kHighNibbles[1]},
                                          {"z", accum_gyro::kZ},
                                          {"wide", accum_gyro::kWide}};
inline constexpr FieldRow kFaults[] = {{"hardware", kFaultRows[0]},
                                       {"API", kFaultRows[1]},
                                       {"supply too low", kFaultRows[2]},
                                       {"boot duration enabled", kFaultRows[3]},
                                       {"saturated accelerometer", kFaultRows[4]},
                                       {"saturated gyro", kFaultRows[5]},
                                       {"saturated magnetometer", kFaultRows[6]},
                                       {"magnetometer", kFaultRows[7]},
                                       {"accelerometer", kFaultRows[8]},
                                       {"gyro", kFaultRows[9]}};
}  // namespace rows

namespace frame {
inline constexpr FrameRow kGeneralStatus{"general status", api::kGeneralStatus, std::nullopt, 100,
                                         rows::kGeneralStatus};
inline constexpr FrameRow kCompass{"compass", api::kCompass, std::nullopt, 100, rows::kCompass};
inline constexpr FrameRow kRawMagnetometer{"raw magnetometer", api::kRawMagnetometer, std::nullopt, 20, rows::kXyz};
inline constexpr FrameRow kRawGyro{"raw gyro", api::kRawGyro, kSelectorBits, 100, rows::kXyz};
inline constexpr FrameRow kBiasedMagnetometer{"biased magnetometer", api::kBiasedMagnetometer, kSelectorBits, 100,
                                              rows::kXyz};
inline constexpr FrameRow kBiasedAccelerometer{"biased accelerometer", api::kBiasedAccelerometer, kSelectorBits, 100,
                                               rows::kXyz};
inline constexpr FrameRow kAccelerometerAngles{"accelerometer angles", api::kAccelerometerAngles, kSelectorBits, 100,
                                               rows::kXyz};
inline constexpr FrameRow kFusedHeading{"fused heading", api::kFusedHeading, kSelectorBits, 10, rows::kFusedHeading};
inline constexpr FrameRow kYawPitchRoll{"yaw pitch roll", api::kYawPitchRoll, kSelectorBits, 10, rows::kYawPitchRoll};
inline constexpr FrameRow kQuaternion{"quaternion", api::kQuaternion, kSelectorBits, 100, rows::kQuaternion};
inline constexpr FrameRow kAccumGyro{"accumulated gyro", api::kAccumGyro, kSelectorBits, 20, rows::kAccumGyro};
inline constexpr FrameRow kGravityVector{"gravity vector", api::kGravityVector, kSelectorBits, 100, rows::kXyz};
inline constexpr FrameRow kFaults{"faults", api::kFaults, kSelectorBits, 100, rows::kFaults};
inline constexpr FrameRow kStickyFaults{"sticky faults", api::kStickyFaults, kSelectorBits, 100, rows::kFaults};
}  // namespace frame

inline constexpr std::array kStatusFrames = {frame::kGeneralStatus,
                                             frame::kCompass,
                                             frame::kRawMagnetometer,
                                             frame::kRawGyro,
                                             frame::kBiasedMagnetometer,
                                             frame::kBiasedAccelerometer,
                                             frame::kAccelerometerAngles,
                                             frame::kFusedHeading,
                                             frame::kYawPitchRoll,
                                             frame::kQuaternion,
                                             frame::kAccumGyro,
                                             frame::kGravityVector,
                                             frame::kFaults,
                                             frame::kStickyFaults};

inline constexpr uint32_t kFirmwareVersionPeriodMs = 100;

// ---- Parameters ----
namespace param {
inline constexpr int kYaw = 160;               // value in 1/64 degree
inline constexpr int kEnterCalibration = 165;  // value = calibration mode
inline constexpr int kFusedHeading = 166;      // whole degrees
inline constexpr int kAccumZAngle = 170;       // whole degrees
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
