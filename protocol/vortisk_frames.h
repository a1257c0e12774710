#pragma once

// The magnetic encoder on the wire: its frames (API part, period, where the scramble selector sits)
// with every field, and its config parameters with their scales. The device class decodes through
// these rows and the simulated encoder encodes through the same rows, so a layout lives here only.

#include <array>
#include <cstdint>

#include "protocol/bit_field.h"
#include "protocol/device_families.h"
#include "protocol/frame_row.h"

namespace zorv::aldrith::protocol::vortisk {

// Device type and manufacturer bits, from the families table; OR an API part and the device number
// (0..63) for a full ID.
inline constexpr uint32_t kFamilyBase = FamilyRow(DeviceFamilyId::kVortisk).FamilyBase();

// API parts (manufacturer bits included).
inline constexpr uint32_t kStatusMotionApi = 0x41400;  // position, velocity, absolute position
inline constexpr uint32_t kStatusHealthApi = 0x41440;  // bus voltage, magnet, faults
inline constexpr uint32_t kStatus2Api = 0x41480;       // the self-test gathers it; nothing reads it
inline constexpr uint32_t kResetStatusApi = 0x41500;
inline constexpr uint32_t kFirmwareVersionApi = 0x41780;
inline constexpr uint32_t kParamRequestApi = 0x41800;
inline constexpr uint32_t kParamResponseApi = 0x41840;
inline constexpr uint32_t kParamSetApi = 0x41880;
inline constexpr uint32_t kStatusUnitCodeApi = 0x42480;     // unit code, 8 ASCII bytes
inline constexpr uint32_t kStatusCoefficientApi = 0x424C0;  // feedback coefficient, time base

// ---- 0x41400 (descrambled first) ----
namespace motion {
inline constexpr BitField kPosition{0, 7, 27, true};   // raw counts
inline constexpr BitField kVelocity{3, 4, 19, true};   // raw counts per 100 ms
inline constexpr Flag kAbsoluteSigned{5, 1};           // absolute position reads -2048..2047
inline constexpr BitField kAbsolute{6, 7, 12, false};  // 0..4095 counts of one turn
}  // namespace motion

// ---- 0x41440 ----
namespace health {
inline constexpr BitField kBusVoltage{0, 7, 8, false};
inline constexpr double kBusVoltageOffsetVolts = 4.0;
inline constexpr double kVoltsPerBusVoltageUnit = 0.05;
inline constexpr BitField kMagnetStrength{1, 7, 2, false};  // 0..3
inline constexpr BitField kInitStrategy{1, 5, 2, false};    // echo of parameter 700
inline constexpr int kFaultCount = 5;
inline constexpr std::array<Flag, kFaultCount> kFaults{{{6, 0}, {6, 1}, {6, 2}, {6, 3}, {6, 7}}};
inline constexpr std::array<Flag, kFaultCount> kStickyFaults{{{5, 4}, {5, 5}, {5, 6}, {5, 7}, {4, 3}}};
// The whole fault fields the self test shows (the flags above name only some of their bits), and
// the robot's state.
inline constexpr BitField kFaultsNow{5, 3, 12, false};
inline constexpr BitField kFaultsStickyHigh{4, 7, 8, false};
inline constexpr BitField kFaultsStickyLow{5, 7, 4, false};
inline constexpr Flag kRobotLocked{2, 5};
inline constexpr Flag kRobotEnabled{2, 7};
}  // namespace health

// ---- 0x42480: the unit code, ended by the first NUL or after 8 bytes ----
namespace unit_code {
inline constexpr int kLength = 8;
// The same bytes as the two words of parameter 442 (little-endian, byte 0 the low byte of word 0).
inline constexpr LeField kWord0{0, 4, false};
inline constexpr LeField kWord1{4, 4, false};
}  // namespace unit_code

// ---- 0x424C0 ----
namespace coefficient {
inline constexpr BitField kCoefficient{0, 7, 29, false};  // user units per count, x 2^27
inline constexpr BitField kTimeBase{7, 3, 2, false};
}  // namespace coefficient

// ---- The frame table: every status frame the encoder sends, with its fields ----
inline constexpr FieldRow kMotionFields[] = {{"position", motion::kPosition},
                                             {"velocity", motion::kVelocity},
                                             {"absoluteSigned", motion::kAbsoluteSigned},
                                             {"absolute", motion::kAbsolute}};
inline constexpr FieldRow kHealthFields[] = {
    {"busVoltage", health::kBusVoltage},     {"magnetStrength", health::kMagnetStrength},
    {"initStrategy", health::kInitStrategy}, {"fault0", health::kFaults[0]},
    {"fault1", health::kFaults[1]},          {"fault2", health::kFaults[2]},
    {"fault3", health::kFaults[3]},          {"fault4", health::kFaults[4]},
    {"sticky0", health::kStickyFaults[0]},   {"sticky1", health::kStickyFaults[1]},
    {"sticky2", health::kStickyFaults[2]},   {"sticky3", health::kStickyFaults[3]},
    {"sticky4", health::kStickyFaults[4]}};
inline constexpr FieldRow kUnitCodeFields[] = {{"word0", unit_code::kWord0}, {"word1", unit_code::kWord1}};
inline constexpr FieldRow kCoefficientFields[] = {{"coefficient", coefficient::kCoefficient},
                                                  {"timeBase", coefficient::kTimeBase}};

inline constexpr FrameRow kMotionFrame{"motion", kStatusMotionApi, ScrambleSelectorBits::kBits1_0, 10, kMotionFields};
inline constexpr FrameRow kHealthFrame{"health", kStatusHealthApi, std::nullopt, 100, kHealthFields};
inline constexpr FrameRow kUnitCodeFrame{"unitCode", kStatusUnitCodeApi, std::nullopt, 100, kUnitCodeFields};
inline constexpr FrameRow kCoefficientFrame{"coefficient", kStatusCoefficientApi, std::nullopt, 100,
                                            kCoefficientFields};
inline constexpr FrameRow kStatusFrames[] = {kMotionFrame, kHealthFrame, kUnitCodeFrame, kCoefficientFrame};

// ---- Config parameters ----
namespace param {
inline constexpr int kVelocityMeasurementPeriod = 325;
inline constexpr int kVelocityMeasurementWindow = 326;
inline constexpr int kSetPosition = 331;  // raw counts
inline constexpr int kFeedbackCoefficient = 339;
inline constexpr int kClearStickyFaults = 390;
inline constexpr int kUnitCode = 442;  // ordinal 0: first packed word, ordinal 1: second
inline constexpr int kFeedbackTimeBase = 443;
inline constexpr int kFactoryDefault = 500;
inline constexpr int kSensorInitializationStrategy = 700;
inline constexpr int kSensorDirection = 701;
inline constexpr int kMagnetOffset = 702;  // counts of one turn
inline constexpr int kSetPositionToAbsolute = 703;
inline constexpr int kAbsoluteSensorRange = 704;

inline constexpr int32_t kFactoryDefaultKey = 0xA5A5;
inline constexpr int kTimeBaseCount = 3;  // 443 holds 0, 1 or 2
}  // namespace param

// ---- Scales ----
inline constexpr int kCountsPerTurn = 4096;
inline constexpr double kDegreesPerTurn = 360.0;
inline constexpr double kCoefficientScale = 134217728.0;  // 2^27: the coefficient field's unit
// The coefficient travels in 29 unsigned bits: 0 <= coefficient < 4.
inline constexpr double kCoefficientLimit = 4.0;
inline constexpr int kPositionBits = 27;

}  // namespace zorv::aldrith::protocol::vortisk
