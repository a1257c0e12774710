#pragma once

// Where the motor controller keeps each value in its status frames: the frame's API part, the
// position of its scramble selector in byte 7, and every field as a big-endian bit field or a flag.
// The status getters decode through these constants only, so a layout lives here and nowhere else.

#include <array>
#include <cstdint>
#include <optional>

#include "protocol/frame_codec.h"
#include "lowlevel/mot_controller_lowlevel.h"
#include "protocol/status_frame_scrambling.h"

namespace zorv::aldrith::motorcontrol::lowlevel::status {

namespace codec = zorv::aldrith::protocol::codec;
using zorv::aldrith::protocol::ScrambleSelectorBits;

// One status frame: its API part (OR the base arbitration ID for the full ID) and where its
// scramble selector sits, or nullopt for the frames that are never scrambled.
struct StatusFrame {
    uint32_t apiPart;
    std::optional<ScrambleSelectorBits> selector;
};

// One bit: byte 0-7 in frame order, bit 7 the most significant of that byte.
struct Flag {
    uint8_t byte;
    uint8_t bit;
};

// A run of bits read big-endian: it starts at bit `bit` of byte `byte` (its most significant bit)
// and continues into the following bytes for `width` bits (1..32).
struct BitField {
    uint8_t byte;
    uint8_t bit;
    uint8_t width;
    bool isSigned;
};

// A bit field whose value is eight times as large when its scale flag is set: the device sends
// large values with their low three bits dropped.
struct ScaledField {
    BitField field;
    Flag timesEight;
};

constexpr bool ReadFlag(const uint8_t data[8], Flag flag) { return codec::Bits(data[flag.byte], flag.bit, 1) != 0; }

constexpr int32_t ReadField(const uint8_t data[8], BitField f) {
    const uint64_t all = (uint64_t{codec::ReadU(data, 0, 4)} << 32) | codec::ReadU(data, 4, 4);
    const int msbIndex = f.byte * 8 + (7 - f.bit);  // counted from the top bit of byte 0
    const uint64_t mask = (uint64_t{1} << f.width) - 1;
    const auto raw = static_cast<uint32_t>((all >> (64 - msbIndex - f.width)) & mask);
    return f.isSigned ? codec::SignExtend(raw, f.width) : static_cast<int32_t>(raw);
}

constexpr int32_t ReadScaled(const uint8_t data[8], ScaledField f) {
    const int32_t v = ReadField(data, f.field);
    return ReadFlag(data, f.timesEight) ? v * 8 : v;
}

// ---- 0x401C0: output, limit switches, applied mode, inversion, present faults ----
namespace general {
inline constexpr StatusFrame kFrame{api::kStatusGeneral, ScrambleSelectorBits::kBits6_5};
inline constexpr BitField kOutputPercent{3, 2, 11, true};  // of full scale 1023
inline constexpr BitField kAppliedMode{5, 3, 4, false};
inline constexpr Flag kInverted{5, 7};
// The switch inputs read 0 when closed.
inline constexpr Flag kForwardLimitOpen{3, 7};
inline constexpr Flag kReverseLimitOpen{3, 6};
// The present faults this frame carries, in the order of MotControllerFaults.
inline constexpr std::array<Flag, 12> kFaults{
    {{0, 3}, {0, 2}, {0, 1}, {3, 4}, {3, 3}, {0, 0}, {0, 4}, {0, 6}, {0, 5}, {3, 5}, {6, 4}, {0, 7}}};
}  // namespace general

// ---- 0x41280: extra fault bits of newer firmware; never scrambled ----
namespace extra_faults {
inline constexpr StatusFrame kFrame{api::kStatusExtraFaults, std::nullopt};
inline constexpr std::array<Flag, 2> kFaults{{{2, 6}, {2, 5}}};        // MotControllerFaults 12, 13
inline constexpr std::array<Flag, 2> kStickyFaults{{{6, 6}, {6, 5}}};  // MotControllerStickyFaults 11, 12
inline constexpr int kFirstFault = 12;
inline constexpr int kFirstStickyFault = 11;
}  // namespace extra_faults

// ---- 0x41440: selected sensor of PID loop 0, sticky faults, supply current (models without 0x41240) ----
namespace sensor0 {
inline constexpr StatusFrame kFrame{api::kStatusFeedback0, ScrambleSelectorBits::kBits1_0};
inline constexpr ScaledField kPosition{{0, 7, 24, true}, {7, 4}};
inline constexpr ScaledField kVelocity{{3, 7, 16, true}, {7, 3}};
inline constexpr BitField kSupplyCurrent{5, 7, 10, false};  // eighths of an ampere
inline constexpr double kAmpsPerSupplyCurrentUnit = 0.125;
// Sticky faults 0-9 by position in MotControllerStickyFaults; entry 8 is never set.
inline constexpr std::array<std::optional<Flag>, 10> kStickyFaults{{Flag{6, 4}, Flag{6, 3}, Flag{6, 2}, Flag{6, 1},
                                                                    Flag{6, 0}, Flag{7, 2}, Flag{7, 6}, Flag{7, 5},
                                                                    std::nullopt, Flag{6, 5}}};
}  // namespace sensor0

// ---- 0x41480: quadrature input ----
namespace quadrature {
inline constexpr StatusFrame kFrame{api::kStatusQuadrature, ScrambleSelectorBits::kBits4_3};
inline constexpr ScaledField kPosition{{0, 7, 24, true}, {6, 2}};
inline constexpr ScaledField kVelocity{{3, 7, 16, true}, {6, 1}};
inline constexpr Flag kPinA{7, 7};
inline constexpr Flag kPinB{7, 6};
inline constexpr Flag kPinIndex{7, 5};
}  // namespace quadrature

// ---- 0x414C0: bus voltage, analog input, temperature ----
namespace analog_temp_vbat {
inline constexpr StatusFrame kFrame{api::kStatusAinTempVbat, ScrambleSelectorBits::kBits7_6};
inline constexpr BitField kBusVoltage{0, 7, 8, false};  // 0.05 V steps above 4 V
inline constexpr double kVoltsPerBusVoltageUnit = 0.05;
inline constexpr double kBusVoltageOffsetVolts = 4.0;
inline constexpr BitField kAnalogPosition{2, 7, 24, true};
inline constexpr BitField kAnalogVelocity{5, 7, 16, true};
inline constexpr int32_t kAnalogRawMask = 0x3FF;
inline constexpr BitField kTemperature{7, 5, 6, false};  // 2 degrees Celsius steps; lives in byte 7
inline constexpr double kDegreesPerTemperatureUnit = 2.0;
}  // namespace analog_temp_vbat

// ---- 0x415C0: pulse-width input ----
namespace pulse_width {
inline constexpr StatusFrame kFrame{api::kStatusPulseWidth, ScrambleSelectorBits::kBits1_0};
inline constexpr BitField kPosition{0, 7, 24, true};
inline constexpr BitField kRiseToRise{3, 7, 19, true};  // units of 0.256 us
inline constexpr double kUsPerRiseToRiseUnit = 0.256;
inline constexpr BitField kVelocity{5, 4, 16, true};
// Rise-to-fall is the fraction (position & 0xFFF) / 4096 of rise-to-rise.
inline constexpr int32_t kDutyMask = 0xFFF;
inline constexpr int32_t kDutyFullScale = 4096;
}  // namespace pulse_width

// ---- 0x41640 (PID loop 0) and 0x41C00 (PID loop 1, also the heading): the active trajectory ----
namespace trajectory {
inline constexpr StatusFrame kFrame0{api::kStatusTrajectory0, ScrambleSelectorBits::kBits7_6};
inline constexpr StatusFrame kFrame1{api::kStatusTrajectory1, ScrambleSelectorBits::kBits7_6};
inline constexpr ScaledField kPosition{{0, 7, 24, true}, {7, 1}};
inline constexpr ScaledField kVelocity{{3, 7, 16, true}, {7, 0}};
inline constexpr BitField kArbFeedFwd{5, 7, 8, true};
}  // namespace trajectory

// ---- 0x416C0: selected sensor of PID loop 1, the closed-loop layout flag, one sticky fault ----
namespace sensor1 {
inline constexpr StatusFrame kFrame{api::kStatusFeedback1, ScrambleSelectorBits::kBits7_6};
inline constexpr ScaledField kPosition{{0, 7, 24, true}, {5, 7}};
inline constexpr ScaledField kVelocity{{3, 7, 16, true}, {5, 6}};
// Set: 0x41700/0x41740 use the compact layout, which leaves room for a scramble selector.
inline constexpr Flag kCompactClosedLoopLayout{7, 4};
inline constexpr Flag kStickyFault10{5, 5};
}  // namespace sensor1

// ---- 0x41700 (PID loop 0) and 0x41740 (PID loop 1): closed-loop error, integral, derivative ----
// Two layouts, chosen by sensor1::kCompactClosedLoopLayout. The compact one packs scaled fields and
// carries a scramble selector in bits 1-0 of byte 7; the wide one fills all eight bytes with data,
// so it has no selector, is never scrambled and has no scale flags.
namespace closed_loop {
inline constexpr uint32_t kApiPart0 = api::kStatusPidLoop0;
inline constexpr uint32_t kApiPart1 = api::kStatusPidLoop1;
inline constexpr ScrambleSelectorBits kCompactSelector = ScrambleSelectorBits::kBits1_0;
inline constexpr BitField kError{0, 5, 22, true};
inline constexpr Flag kCompactErrorTimesEight{3, 5};
inline constexpr ScaledField kCompactIntegral{{3, 4, 21, true}, {3, 6}};
inline constexpr ScaledField kCompactDerivative{{6, 7, 13, true}, {3, 7}};
inline constexpr BitField kWideIntegral{3, 7, 24, true};
inline constexpr BitField kWideDerivative{6, 7, 16, true};
}  // namespace closed_loop

// ---- 0x42500: integrated sensor of the brushless model ----
namespace integrated_sensor {
inline constexpr StatusFrame kFrame{api::kStatusIntegratedSensor, ScrambleSelectorBits::kBits1_0};
inline constexpr BitField kPosition{0, 7, 27, true};
inline constexpr BitField kAbsolutePosition{6, 6, 11, false};
inline constexpr BitField kVelocity{3, 4, 19, true};
}  // namespace integrated_sensor

// ---- 0x41240: currents of the brushless model; little-endian, never scrambled ----
namespace currents {
inline constexpr StatusFrame kFrame{api::kStatusCurrents, std::nullopt};
inline constexpr int kStatorFirstByte = 4;  // signed 16-bit little-endian
inline constexpr int kSupplyFirstByte = 6;  // signed 16-bit little-endian
inline constexpr double kAmpsPerUnit = 0.01;
}  // namespace currents

}  // namespace zorv::aldrith::motorcontrol::lowlevel::status
