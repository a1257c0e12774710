#pragma once

// The frames of the CAN IO board: one row per frame, with every field, the
// scales of the values they carry and the board's parameter numbers. The device layer reads and
// edits frames through these rows; the tests build the frames a board would send through them.

#include <array>
#include <cstdint>

#include "protocol/bit_field.h"
#include "protocol/device_families.h"
#include "protocol/frame_row.h"

namespace zorv::aldrith::protocol::gantrel {

// Device type and manufacturer bits, from the families table; the device number is ORed in.
inline constexpr uint32_t kFamilyBase = FamilyRow(DeviceFamilyId::kGantrel).FamilyBase();

inline constexpr uint32_t kControlPeriodMs = 20;
inline constexpr int32_t kStatusMaxAgeMs = 200;

inline constexpr int kLedChannels = 3;
inline constexpr int kPins = 11;
inline constexpr uint32_t kPinMask = (1u << kPins) - 1;
inline constexpr int kPwmChannels = 4;
inline constexpr int32_t kMaxDuty = 1023;

// API parts.
namespace api {
inline constexpr uint32_t kMainControl = 0x0000;
inline constexpr uint32_t kPwmControl = 0x0040;
inline constexpr uint32_t kBusVoltage = 0x1400;
inline constexpr uint32_t kInputs = 0x1440;
inline constexpr uint32_t kPwmInput[kPwmChannels] = {0x1480, 0x14C0, 0x1500, 0x1540};
inline constexpr uint32_t kResetStatus = 0x1580;
inline constexpr uint32_t kFirmwareVersion = 0x1640;
inline constexpr uint32_t kParamRequest = 0x1800;
inline constexpr uint32_t kParamResponse = 0x1840;
inline constexpr uint32_t kParamSet = 0x1880;
}  // namespace api

// Main control frame: three LED duties, the firmware-status-frame switch, the general outputs and
// their enables. Bits 4-3 of byte 6 belong to no field and are kept as they are.
namespace main_control {
inline constexpr BitField kLed[kLedChannels] = {{0, 7, 10, false}, {1, 5, 10, false}, {2, 3, 10, false}};
inline constexpr Flag kFirmStatusFrameOff{4, 0};
inline constexpr BitField kOutputs{5, 7, kPins, false};
inline constexpr BitField kOutputEnables{6, 2, kPins, false};
}  // namespace main_control

// PWM-output control frame: four duties and an enable per output.
namespace pwm_control {
inline constexpr BitField kDuty[kPwmChannels] = {
    {0, 7, 10, false}, {1, 5, 10, false}, {2, 3, 10, false}, {3, 1, 10, false}};
inline constexpr Flag kEnable[kPwmChannels] = {{7, 4}, {7, 5}, {7, 6}, {7, 7}};
}  // namespace pwm_control

// Bus voltage: raw * 0.1 + 4.0 volts.
namespace bus_voltage {
inline constexpr BitField kRaw{5, 7, 8, false};
inline constexpr double kVoltsPerBit = 0.1;
inline constexpr double kOffsetVolts = 4.0;
// The status side of the LED outputs and the quadrature auto-zero settings, which the self test
// shows; the device layer reads only the voltage.
inline constexpr BitField kLed[kLedChannels] = {{0, 7, 10, false}, {1, 5, 10, false}, {2, 3, 10, false}};
inline constexpr Flag kZeroOnIndexPolarity{3, 0};
inline constexpr Flag kZeroOnIndexEnable{3, 1};
}  // namespace bus_voltage

// General inputs and the quadrature encoder; scrambled, selector in bits 1-0 of byte 7.
namespace inputs {
inline constexpr ScaledField kPosition{{0, 7, 24, true}, {5, 7}};
inline constexpr ScaledField kVelocity{{3, 7, 16, true}, {5, 6}};
inline constexpr BitField kLevels{5, 2, kPins, false};  // bit k = pin k
inline constexpr Flag kRobotLocked{7, 3};
}  // namespace inputs

// A PWM input; scrambled, selector in bits 1-0 of byte 7. The period is a count of 0.256 us steps,
// the duty cycle a fraction with 12 fraction bits.
namespace pwm_input {
inline constexpr BitField kDutyFraction{0, 7, 24, false};
inline constexpr BitField kPeriodCount{3, 7, 19, false};
// The same frame read as an encoded pulse position (signed) with its velocity, as the self test shows it.
inline constexpr ScaledField kEncodedPosition{{0, 7, 24, true}, {7, 4}};
inline constexpr ScaledField kEncodedVelocity{{5, 4, 16, true}, {7, 3}};
inline constexpr double kMicrosecondsPerCount = 0.256;
inline constexpr double kDutyFractionScale = 1.0 / 4096.0;
}  // namespace pwm_input

inline constexpr FieldRow kMainControlFields[] = {
    {"LED A duty", main_control::kLed[0]}, {"LED B duty", main_control::kLed[1]},
    {"LED C duty", main_control::kLed[2]}, {"firmware status frame off", main_control::kFirmStatusFrameOff},
    {"outputs", main_control::kOutputs},   {"output enables", main_control::kOutputEnables},
};
inline constexpr FieldRow kPwmControlFields[] = {
    {"PWM 0 duty", pwm_control::kDuty[0]},     {"PWM 1 duty", pwm_control::kDuty[1]},
    {"PWM 2 duty", pwm_control::kDuty[2]},     {"PWM 3 duty", pwm_control::kDuty[3]},
    {"PWM 0 enable", pwm_control::kEnable[0]}, {"PWM 1 enable", pwm_control::kEnable[1]},
    {"PWM 2 enable", pwm_control::kEnable[2]}, {"PWM 3 enable", pwm_control::kEnable[3]},
};
inline constexpr FieldRow kBusVoltageFields[] = {{"bus voltage", bus_voltage::kRaw}};
inline constexpr FieldRow kInputsFields[] = {
    {"quadrature position", inputs::kPosition},
    {"quadrature velocity", inputs::kVelocity},
    {"general inputs", inputs::kLevels},
};
inline constexpr FieldRow kPwmInputFields[] = {
    {"duty fraction", pwm_input::kDutyFraction},
    {"period count", pwm_input::kPeriodCount},
};

inline constexpr ScrambleSelectorBits kSelector = ScrambleSelectorBits::kBits1_0;

inline constexpr FrameRow kFrames[] = {
    {"main control", api::kMainControl, std::nullopt, kControlPeriodMs, kMainControlFields},
    {"PWM control", api::kPwmControl, std::nullopt, kControlPeriodMs, kPwmControlFields},
    {"bus voltage", api::kBusVoltage, std::nullopt, 0, kBusVoltageFields},
    {"inputs", api::kInputs, kSelector, 0, kInputsFields},
    {"PWM input 0", api::kPwmInput[0], kSelector, 0, kPwmInputFields},
    {"PWM input 1", api::kPwmInput[1], kSelector, 0, kPwmInputFields},
    {"PWM input 2", api::kPwmInput[2], kSelector, 0, kPwmInputFields},
    {"PWM input 3", api::kPwmInput[3], kSelector, 0, kPwmInputFields},
};

// Parameter numbers.
namespace param {
inline constexpr int kClearPositionOnLimitF = 320;
inline constexpr int kClearPositionOnLimitR = 321;
inline constexpr int kClearPositionOnQuadIdx = 322;
inline constexpr int kVelocityMeasurementPeriod = 325;
inline constexpr int kVelocityMeasurementWindow = 326;
inline constexpr int kQuadraturePosition = 401;
inline constexpr int kFactoryDefault = 500;
inline constexpr int kFactoryDefaultValue = 0xA5A5;
}  // namespace param

}  // namespace zorv::aldrith::protocol::gantrel
