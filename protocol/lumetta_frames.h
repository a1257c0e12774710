#pragma once

// The LED-strip controller's frame table: every API part, and for each frame the fields it carries.
// The device layer writes its control frames and decodes its status frames through these rows; tests
// feed status frames encoded through them. Known-answer byte tests elsewhere check the rows against
// frames written out by hand.
//
// Positions are those of bit_field.h: byte 0-7 in frame order, bit 7 the most significant bit.
// Several values are spread over more than one run of bits (split_field.h); each run is also listed
// on its own in the frame's field list, so a walk over the rows sees every bit the frame uses.

#include <array>
#include <cstdint>
#include <optional>

#include "protocol/arbitration_id.h"
#include "protocol/bit_field.h"
#include "protocol/device_families.h"
#include "protocol/frame_row.h"
#include "protocol/split_field.h"

namespace zorv::aldrith::protocol::lumetta {

// Device type and manufacturer bits, from the families table.
inline constexpr uint32_t kFamilyBase = FamilyRow(DeviceFamilyId::kLumetta).FamilyBase();

// API parts (manufacturer bits included): full ID = base | part | device number.
namespace api {
inline constexpr uint32_t kBlockSet = 0x40000;
inline constexpr uint32_t kModulation = 0x400C0;
inline constexpr uint32_t kAnimationSlot0 = 0x40400;  // slot s at kAnimationSlot0 | s << 6
inline constexpr uint32_t kStatusPower = 0x41400;      // bus voltage, current, temperature, 5 V rail
inline constexpr uint32_t kResetStatus = 0x41440;
inline constexpr uint32_t kFirmwareVersion = 0x41480;
inline constexpr uint32_t kStatusModulation = 0x414C0;
inline constexpr uint32_t kStatusAnimations = 0x41500;  // how many animations run at once
// The colours of the on-board LEDs, four per frame: LEDs 0-3, then 4-7.
inline constexpr uint32_t kStatusColours[] = {0x41540, 0x41580};
inline constexpr uint32_t kStatusAnimationSlot0 = 0x41C00;  // the state of slot s at kStatusAnimationSlot0 | s << 6
inline constexpr uint32_t kParamRequest = 0x41800;
inline constexpr uint32_t kParamResponse = 0x41840;
inline constexpr uint32_t kParamSet = 0x41880;
}  // namespace api

// The slot number occupies API bits 6-9: sixteen slots. Slot 16 would already be another API of the
// controller, so only 0..15 address an animation frame.
inline constexpr int kAnimationSlots = 16;
constexpr bool IsAnimationSlot(int slot) { return slot >= 0 && slot < kAnimationSlots; }
// The API part of a slot's animation frame, and of the status frame that reports the slot's state;
// the slot must pass IsAnimationSlot.
constexpr uint32_t AnimationSlotApiPart(int slot) {
    return api::kAnimationSlot0 | arbid::ApiIndexPart(static_cast<uint32_t>(slot));
}
constexpr uint32_t StatusAnimationSlotApiPart(int slot) {
    return api::kStatusAnimationSlot0 | arbid::ApiIndexPart(static_cast<uint32_t>(slot));
}

// Parameters of the controller (the base's own 300 and 380 aside).
namespace param {
inline constexpr int kClearStickyFaults = 390;
inline constexpr int kFactoryDefault = 500;
inline constexpr int kFactoryDefaultValue = 0xA5A5;
}  // namespace param

// How often the host sends its control frames.
inline constexpr uint32_t kBlockSetPeriodMs = 100;
inline constexpr uint32_t kModulationPeriodMs = 20;
inline constexpr uint32_t kAnimationPeriodMs = 100;
// The host keeps no expectation of when the controller sends its status frames.
inline constexpr uint32_t kStatusPeriodUnknown = 0;

// ---- Block set: one colour for a run of LEDs; byte 7 bits 5-0 are not the host's ----
namespace block_set {
inline constexpr uint8_t kCommandValue = 1;
inline constexpr BitField kCommand{0, 7, 8, false};
inline constexpr BitField kRed{1, 7, 8, false};
inline constexpr BitField kGreen{2, 7, 8, false};
inline constexpr BitField kBlue{3, 7, 8, false};
inline constexpr BitField kWhite{4, 7, 8, false};
inline constexpr BitField kStartLow{5, 7, 8, false};   // start index bits 7-0
inline constexpr BitField kStartHigh{6, 7, 1, false};  // start index bit 8
inline constexpr BitField kCountLow{6, 6, 7, false};   // count bits 6-0
inline constexpr BitField kCountHigh{7, 7, 2, false};  // count bits 8-7
inline constexpr SplitField kStartIndex{{{{kStartLow, 0}, {kStartHigh, 8}}}, 2};
inline constexpr SplitField kCount{{{{kCountLow, 0}, {kCountHigh, 7}}}, 2};
inline constexpr FieldRow kFields[] = {
    {"command", kCommand},         {"red", kRed},
    {"green", kGreen},             {"blue", kBlue},
    {"white", kWhite},             {"startIndex[7:0]", kStartLow},
    {"startIndex[8]", kStartHigh}, {"count[6:0]", kCountLow},
    {"count[8:7]", kCountHigh}};
inline constexpr FrameRow kFrame{"blockSet", api::kBlockSet, std::nullopt, kBlockSetPeriodMs, kFields};
}  // namespace block_set

// ---- Battery-output modulation: bytes 1-7 are not the host's ----
namespace modulation {
inline constexpr BitField kDutyCycle{0, 7, 8, false};  // 0..255 of full output
inline constexpr FieldRow kFields[] = {{"dutyCycle", kDutyCycle}};
inline constexpr FrameRow kFrame{"modulation", api::kModulation, std::nullopt, kModulationPeriodMs, kFields};
}  // namespace modulation

// ---- Animation slot frames: three layouts share each slot's frame ----
namespace animation {
inline constexpr BitField kIndex{0, 7, 8, false};
inline constexpr uint8_t kClearCommand = 0x50;  // written into byte 0 by a clear
}  // namespace animation

// A standard animation: four fractions and a run of LEDs; byte 7 bits 7-6 and 2-0 are kept.
namespace standard_animation {
inline constexpr BitField kIndex = animation::kIndex;
inline constexpr BitField kValue1{1, 7, 8, false};
inline constexpr BitField kValue2{2, 7, 8, false};
inline constexpr BitField kValue3{5, 7, 8, false};
inline constexpr BitField kValue4{6, 7, 8, false};
inline constexpr BitField kCountLow{3, 7, 8, false};   // LED count bits 7-0
inline constexpr BitField kCountHigh{4, 0, 1, false};  // LED count bit 8
inline constexpr BitField kOffsetLow{4, 7, 7, false};  // LED offset bits 6-0
inline constexpr BitField kOffsetHigh{7, 4, 2, false};  // LED offset bits 8-7
inline constexpr Flag kFlag{7, 5};
inline constexpr SplitField kLedCount{{{{kCountLow, 0}, {kCountHigh, 8}}}, 2};
inline constexpr SplitField kLedOffset{{{{kOffsetLow, 0}, {kOffsetHigh, 7}}}, 2};
inline constexpr FieldRow kFields[] = {
    {"animationIndex", kIndex},      {"value1", kValue1},           {"value2", kValue2},
    {"ledCount[7:0]", kCountLow},    {"ledCount[8]", kCountHigh},   {"ledOffset[6:0]", kOffsetLow},
    {"value3", kValue3},             {"value4", kValue4},           {"ledOffset[8:7]", kOffsetHigh},
    {"flag", kFlag}};
inline constexpr FrameRow kFrame{"standardAnimation", api::kAnimationSlot0, std::nullopt, kAnimationPeriodMs,
                                 kFields};
}  // namespace standard_animation

// A two-colour animation: colours keep their top six bits (white its top five), a 7-bit speed;
// byte 7 bits 2-0 are kept.
namespace two_colour_animation {
inline constexpr BitField kIndex = animation::kIndex;
inline constexpr BitField kRed{1, 5, 6, false};        // r bits 7-2
inline constexpr BitField kGreenLow{1, 7, 2, false};   // g bits 3-2
inline constexpr BitField kGreenHigh{2, 3, 4, false};  // g bits 7-4
inline constexpr BitField kBlueLow{2, 7, 4, false};    // b bits 5-2
inline constexpr BitField kBlueHigh{3, 1, 2, false};   // b bits 7-6
inline constexpr BitField kWhite{3, 6, 5, false};      // w bits 7-3
inline constexpr BitField kSpeedLow{3, 7, 1, false};   // speed bit 0
inline constexpr BitField kSpeedHigh{4, 5, 6, false};  // speed bits 6-1
inline constexpr BitField kCountLow{4, 7, 2, false};   // LED count bits 1-0
inline constexpr BitField kCountHigh{5, 6, 7, false};  // LED count bits 8-2
inline constexpr BitField kOffsetLow{5, 7, 1, false};  // LED offset bit 0
inline constexpr BitField kOffsetHigh{6, 7, 8, false};  // LED offset bits 8-1
inline constexpr BitField kSize{7, 7, 3, false};
inline constexpr BitField kDirection{7, 4, 2, false};
inline constexpr SplitField kRedValue{{{{kRed, 2}}}, 1};
inline constexpr SplitField kGreenValue{{{{kGreenLow, 2}, {kGreenHigh, 4}}}, 2};
inline constexpr SplitField kBlueValue{{{{kBlueLow, 2}, {kBlueHigh, 6}}}, 2};
inline constexpr SplitField kWhiteValue{{{{kWhite, 3}}}, 1};
inline constexpr SplitField kSpeed{{{{kSpeedLow, 0}, {kSpeedHigh, 1}}}, 2};
inline constexpr SplitField kLedCount{{{{kCountLow, 0}, {kCountHigh, 2}}}, 2};
inline constexpr SplitField kLedOffset{{{{kOffsetLow, 0}, {kOffsetHigh, 1}}}, 2};
inline constexpr FieldRow kFields[] = {
    {"animationIndex", kIndex},    {"red[7:2]", kRed},           {"green[3:2]", kGreenLow},
    {"green[7:4]", kGreenHigh},    {"blue[5:2]", kBlueLow},      {"blue[7:6]", kBlueHigh},
    {"white[7:3]", kWhite},        {"speed[0]", kSpeedLow},      {"speed[6:1]", kSpeedHigh},
    {"ledCount[1:0]", kCountLow},  {"ledCount[8:2]", kCountHigh}, {"ledOffset[0]", kOffsetLow},
    {"ledOffset[8:1]", kOffsetHigh}, {"size", kSize},            {"direction", kDirection}};
inline constexpr FrameRow kFrame{"twoColourAnimation", api::kAnimationSlot0, std::nullopt, kAnimationPeriodMs,
                                 kFields};
}  // namespace two_colour_animation

// ---- Status: supply, current, temperature, 5 V rail ----
namespace status_power {
inline constexpr LeField kBusVoltage{0, 2, false};
inline constexpr BitField kCurrent{2, 7, 8, false};
inline constexpr BitField kTemperature{3, 7, 8, true};  // degrees C
inline constexpr BitField kRailVoltage{4, 7, 8, false};
// Volts are sent in millivolts (the rail in units of 32 mV), the current in units of 64 mA.
inline constexpr double kMillivoltsPerVolt = 1000.0;
inline constexpr int kRailMillivoltsPerUnit = 32;
inline constexpr double kAmpsPerUnit = 0.064;
// The faults the self test shows. Now: byte 6 bits 3-0 over byte 5; sticky: byte 7 over byte 6 bits 7-4.
inline constexpr SplitField kFaultsNow{{{{BitField{5, 7, 8, false}, 0}, {BitField{6, 3, 4, false}, 8}}}, 2};
inline constexpr SplitField kFaultsSticky{{{{BitField{6, 7, 4, false}, 0}, {BitField{7, 7, 8, false}, 4}}}, 2};
inline constexpr FieldRow kFields[] = {{"busVoltage", kBusVoltage},
                                       {"current", kCurrent},
                                       {"temperature", kTemperature},
                                       {"railVoltage", kRailVoltage}};
inline constexpr FrameRow kFrame{"power", api::kStatusPower, std::nullopt, kStatusPeriodUnknown, kFields};
}  // namespace status_power

// ---- Status: what the battery output is doing ----
namespace status_modulation {
inline constexpr BitField kDutyCycle{3, 7, 8, false};
inline constexpr BitField kMode{6, 4, 2, false};
// Modes: full output, off, the duty cycle of byte 3; mode 3 says nothing about the output.
inline constexpr int kModeFull = 0;
inline constexpr int kModeOff = 1;
inline constexpr int kModeDutyCycle = 2;
// What the self test shows besides: how many LEDs the output drives, and the robot's state.
inline constexpr SplitField kLedCapacity{{{{BitField{6, 7, 3, false}, 0}, {BitField{7, 5, 6, false}, 3}}}, 2};
inline constexpr Flag kRobotLocked{7, 7};
inline constexpr Flag kRobotEnabled{7, 6};
inline constexpr FieldRow kFields[] = {{"dutyCycle", kDutyCycle}, {"mode", kMode}};
inline constexpr FrameRow kFrame{"modulationState", api::kStatusModulation, std::nullopt, kStatusPeriodUnknown,
                                 kFields};
}  // namespace status_modulation

// ---- Status: the state of one animation slot ----
namespace status_animation_slot {
inline constexpr BitField kType{0, 7, 8, false};
inline constexpr SplitField kOffset{{{{BitField{1, 7, 8, false}, 0}, {BitField{2, 0, 1, false}, 8}}}, 2};
inline constexpr SplitField kPixels{{{{BitField{2, 7, 7, false}, 0}, {BitField{3, 1, 2, false}, 7}}}, 2};
}  // namespace status_animation_slot

// ---- Status: LED colours, four LEDs per frame as 16-bit little-endian words: red in bits 4-0,
// green in bits 10-5, blue in bits 15-11 ----
namespace status_colours {
inline constexpr int kLedsPerFrame = 4;
inline constexpr int kRedBits = 5;
inline constexpr int kGreenBits = 6;
inline constexpr int kBlueBits = 5;
struct LedColour {
    int red;
    int green;
    int blue;
};
constexpr LedColour ReadLed(const uint8_t frame[8], int led) {
    const auto word = codec::ReadULe(frame, 2 * led, 2);
    return LedColour{static_cast<int>(word & ((1u << kRedBits) - 1)),
                     static_cast<int>((word >> kRedBits) & ((1u << kGreenBits) - 1)),
                     static_cast<int>(word >> (kRedBits + kGreenBits))};
}
}  // namespace status_colours

// ---- Status: the number of animations the controller runs at once ----
namespace status_animations {
inline constexpr BitField kMaxSimultaneous{5, 7, 8, false};
inline constexpr FieldRow kFields[] = {{"maxSimultaneousAnimations", kMaxSimultaneous}};
inline constexpr FrameRow kFrame{"animationCount", api::kStatusAnimations, std::nullopt, kStatusPeriodUnknown,
                                 kFields};
}  // namespace status_animations

// Every frame of the family with a layout; the two animation layouts share the slot frames.
inline constexpr std::array<FrameRow, 7> kFrames{block_set::kFrame,
                                                 modulation::kFrame,
                                                 standard_animation::kFrame,
                                                 two_colour_animation::kFrame,
                                                 status_power::kFrame,
                                                 status_modulation::kFrame,
                                                 status_animations::kFrame};

}  // namespace zorv::aldrith::protocol::lumetta
