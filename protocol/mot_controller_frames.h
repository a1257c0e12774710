#pragma once

// The motor controller's frame table: every API part, and for each status frame its scramble
// selector position in byte 7, the period the device sends it at and every field it carries. The
// device layer's status getters decode through these rows, the simulated motor controllers encode
// through them, so a layout lives here and nowhere else. Known-answer byte tests elsewhere check
// the rows against frames written out by hand.

#include <array>
#include <cstdint>
#include <optional>

#include "protocol/bit_field.h"
#include "protocol/device_families.h"
#include "protocol/frame_row.h"
#include "protocol/status_frame_scrambling.h"

namespace zorv::aldrith::protocol::mot_controller {

using Bits = ScrambleSelectorBits;

// Family bases (type and manufacturer bits), from the families table: the two models of type 2 share
// theirs, the second motor-controller model has its own.
inline constexpr uint32_t kFamilyBase = FamilyRow(DeviceFamilyId::kMorvoQrk).FamilyBase();
inline constexpr uint32_t kPellanFamilyBase = FamilyRow(DeviceFamilyId::kPellanTvk).FamilyBase();

// API parts of the motor controller's frames (manufacturer bits included): full ID = base | part.
// Frames whose content no operation decodes carry their position in the status numbering.
namespace api {
inline constexpr uint32_t kControl0 = 0x40000;
inline constexpr uint32_t kMainControl = 0x40080;
inline constexpr uint32_t kControl2 = 0x40100;
inline constexpr uint32_t kMotionProfilePoint = 0x40140;
inline constexpr uint32_t kMotionProfileAuxPoint = 0x40240;
inline constexpr uint32_t kDiagnosticControl = 0x40200;  // the diagnostics tool drives one motor
inline constexpr uint32_t kStatusGeneral = 0x401C0;  // output, limit switches, applied mode, faults
inline constexpr uint32_t kStatus1 = 0x41400;
inline constexpr uint32_t kStatusFeedback0 = 0x41440;  // selected sensor (PID 0), sticky faults, supply current
inline constexpr uint32_t kStatusQuadrature = 0x41480;
inline constexpr uint32_t kStatusAinTempVbat = 0x414C0;
inline constexpr uint32_t kResetStatus = 0x41500;
inline constexpr uint32_t kStatus6 = 0x41540;
inline constexpr uint32_t kStatus7 = 0x41580;
inline constexpr uint32_t kStatusPulseWidth = 0x415C0;
inline constexpr uint32_t kStatusMotionProfile = 0x41600;
inline constexpr uint32_t kStatusTrajectory0 = 0x41640;
inline constexpr uint32_t kStatus11 = 0x41680;
inline constexpr uint32_t kStatusAccessoryPort = kStatus11;  // the accessory port's state
inline constexpr uint32_t kStatusFeedback1 = 0x416C0;  // selected sensor (PID 1), layout flag
inline constexpr uint32_t kStatusPidLoop0 = 0x41700;
inline constexpr uint32_t kStatusPidLoop1 = 0x41740;
inline constexpr uint32_t kFirmwareVersion = 0x41780;
inline constexpr uint32_t kParamRequest = 0x41800;
inline constexpr uint32_t kParamResponse = 0x41840;
inline constexpr uint32_t kParamSet = 0x41880;
inline constexpr uint32_t kStatusTrajectory1 = 0x41C00;  // trajectory (PID 1) / heading
inline constexpr uint32_t kStatusIntegratedSensor = 0x42500;
inline constexpr uint32_t kStatus18 = 0x42540;
inline constexpr uint32_t kStatusTemperatures = kStatus18;  // device and processor temperature (brushless model)
inline constexpr uint32_t kStatusCurrents = 0x41240;     // stator and supply current (brushless model)
inline constexpr uint32_t kStatusExtraFaults = 0x41280;  // read only when the firmware flag is set
inline constexpr uint32_t kMusicFrequency = 0x41000;    // the tone the device plays in music mode
}  // namespace api

// The firmware-version frame goes out at this period until the host says it has read it.
inline constexpr uint32_t kFirmwareVersionPeriodMs = 160;

// ---- 0x401C0: output, limit switches, applied mode, inversion, present faults, command echo ----
namespace general {
inline constexpr BitField kOutputPercent{3, 2, 11, true};  // of full scale 1023
inline constexpr BitField kAppliedMode{5, 3, 4, false};
inline constexpr Flag kInverted{5, 7};
// What the device makes of its command: brake in neutral, current limiting active, voltage
// compensation on, the profile slot of each PID loop and the limit switches overridden off.
inline constexpr Flag kBrakeInNeutral{5, 6};
inline constexpr Flag kCurrentLimited{5, 5};
inline constexpr Flag kVoltageCompensation{6, 5};
inline constexpr BitField kProfileSlot0{7, 2, 2, false};
inline constexpr BitField kProfileSlot1{7, 4, 2, false};
inline constexpr Flag kLimitSwitchesOff{7, 7};
// Set while the robot's enable frame keeps arriving.
inline constexpr Flag kRobotEnabled{7, 0};
// The switch inputs read 0 when closed.
inline constexpr Flag kForwardLimitOpen{3, 7};
inline constexpr Flag kReverseLimitOpen{3, 6};
// The present faults this frame carries, in the order of the fault fields (0-11).
inline constexpr std::array<Flag, 12> kFaults{
    {{0, 3}, {0, 2}, {0, 1}, {3, 4}, {3, 3}, {0, 0}, {0, 4}, {0, 6}, {0, 5}, {3, 5}, {6, 4}, {0, 7}}};
inline constexpr FieldRow kFields[] = {
    {"outputPercent", kOutputPercent}, {"appliedMode", kAppliedMode},   {"inverted", kInverted},
    {"forwardLimitOpen", kForwardLimitOpen}, {"reverseLimitOpen", kReverseLimitOpen},
    {"fault0", kFaults[0]},  {"fault1", kFaults[1]},  {"fault2", kFaults[2]},  {"fault3", kFaults[3]},
    {"fault4", kFaults[4]},  {"fault5", kFaults[5]},  {"fault6", kFaults[6]},  {"fault7", kFaults[7]},
    {"fault8", kFaults[8]},  {"fault9", kFaults[9]},  {"fault10", kFaults[10]}, {"fault11", kFaults[11]},
    {"brakeInNeutral", kBrakeInNeutral}, {"currentLimited", kCurrentLimited},
    {"voltageCompensation", kVoltageCompensation}, {"profileSlot0", kProfileSlot0},
    {"profileSlot1", kProfileSlot1}, {"limitSwitchesOff", kLimitSwitchesOff}, {"robotEnabled", kRobotEnabled}};
inline constexpr FrameRow kFrame{"general", api::kStatusGeneral, Bits::kBits6_5, 10, kFields};
}  // namespace general

// ---- 0x41280: extra fault bits of newer firmware; never scrambled ----
namespace extra_faults {
inline constexpr std::array<Flag, 2> kFaults{{{2, 6}, {2, 5}}};        // fault fields 12, 13
inline constexpr std::array<Flag, 2> kStickyFaults{{{6, 6}, {6, 5}}};  // sticky fields 11, 12
inline constexpr int kFirstFault = 12;
inline constexpr int kFirstStickyFault = 11;
inline constexpr FieldRow kFields[] = {{"fault12", kFaults[0]},
                                       {"fault13", kFaults[1]},
                                       {"stickyFault11", kStickyFaults[0]},
                                       {"stickyFault12", kStickyFaults[1]}};
inline constexpr FrameRow kFrame{"extraFaults", api::kStatusExtraFaults, std::nullopt, 100, kFields};
}  // namespace extra_faults

// ---- 0x41440: selected sensor of PID loop 0, sticky faults, supply current (models without 0x41240) ----
namespace sensor0 {
inline constexpr ScaledField kPosition{{0, 7, 24, true}, {7, 4}};
inline constexpr ScaledField kVelocity{{3, 7, 16, true}, {7, 3}};
inline constexpr BitField kSupplyCurrent{5, 7, 10, false};  // eighths of an ampere
inline constexpr double kAmpsPerSupplyCurrentUnit = 0.125;
// Sticky faults 0-9 by field number; entry 8 is never set.
inline constexpr std::array<std::optional<Flag>, 10> kStickyFaults{{Flag{6, 4}, Flag{6, 3}, Flag{6, 2}, Flag{6, 1},
                                                                    Flag{6, 0}, Flag{7, 2}, Flag{7, 6}, Flag{7, 5},
                                                                    std::nullopt, Flag{6, 5}}};
inline constexpr FieldRow kFields[] = {
    {"position", kPosition},           {"velocity", kVelocity},           {"supplyCurrent", kSupplyCurrent},
    {"stickyFault0", *kStickyFaults[0]}, {"stickyFault1", *kStickyFaults[1]}, {"stickyFault2", *kStickyFaults[2]},
    {"stickyFault3", *kStickyFaults[3]}, {"stickyFault4", *kStickyFaults[4]}, {"stickyFault5", *kStickyFaults[5]},
    {"stickyFault6", *kStickyFaults[6]}, {"stickyFault7", *kStickyFaults[7]}, {"stickyFault9", *kStickyFaults[9]}};
inline constexpr FrameRow kFrame{"feedback0", api::kStatusFeedback0, Bits::kBits1_0, 20, kFields};
}  // namespace sensor0

// ---- 0x41480: quadrature input ----
namespace quadrature {
inline constexpr ScaledField kPosition{{0, 7, 24, true}, {6, 2}};
inline constexpr ScaledField kVelocity{{3, 7, 16, true}, {6, 1}};
inline constexpr Flag kPinA{7, 7};
inline constexpr Flag kPinB{7, 6};
inline constexpr Flag kPinIndex{7, 5};
inline constexpr BitField kIndexEdges{7, 1, 2, false};
inline constexpr Flag kClearOnIndex{6, 0};  // the position is zeroed on the index pulse
inline constexpr FieldRow kFields[] = {{"position", kPosition}, {"velocity", kVelocity},     {"pinA", kPinA},
                                       {"pinB", kPinB},         {"pinIndex", kPinIndex},     {"indexEdges", kIndexEdges},
                                       {"clearOnIndex", kClearOnIndex}};
inline constexpr FrameRow kFrame{"quadrature", api::kStatusQuadrature, Bits::kBits4_3, 160, kFields};
}  // namespace quadrature

// ---- 0x414C0: bus voltage, analog input, temperature ----
namespace analog_temp_vbat {
inline constexpr BitField kBusVoltage{0, 7, 8, false};  // 0.05 V steps above 4 V
inline constexpr double kVoltsPerBusVoltageUnit = 0.05;
inline constexpr double kBusVoltageOffsetVolts = 4.0;
inline constexpr BitField kAnalogPosition{2, 7, 24, true};
inline constexpr BitField kAnalogVelocity{5, 7, 16, true};
inline constexpr int32_t kAnalogRawMask = 0x3FF;
inline constexpr BitField kTemperature{7, 5, 6, false};  // 2 degrees Celsius steps; lives in byte 7
inline constexpr double kDegreesPerTemperatureUnit = 2.0;
// The feedback device PID loop 0 is set to (0 quadrature, 1 integrated sensor, ...).
inline constexpr BitField kFeedbackDevice{1, 3, 4, false};
// The analog fields are sent in eighths when their flag is set (the device layer's analog getters
// read the plain fields); the position is zeroed on a closed limit switch when these are on.
inline constexpr Flag kAnalogPositionTimesEight{1, 7};
inline constexpr Flag kAnalogVelocityTimesEight{1, 6};
inline constexpr ScaledField kScaledAnalogPosition{kAnalogPosition, kAnalogPositionTimesEight};
inline constexpr ScaledField kScaledAnalogVelocity{kAnalogVelocity, kAnalogVelocityTimesEight};
inline constexpr Flag kClearOnForwardLimit{1, 5};
inline constexpr Flag kClearOnReverseLimit{1, 4};
inline constexpr FieldRow kFields[] = {{"busVoltage", kBusVoltage},
                                       {"analogPosition", kAnalogPosition},
                                       {"analogVelocity", kAnalogVelocity},
                                       {"temperature", kTemperature},
                                       {"feedbackDevice", kFeedbackDevice},
                                       {"analogPositionTimesEight", kAnalogPositionTimesEight},
                                       {"analogVelocityTimesEight", kAnalogVelocityTimesEight},
                                       {"clearOnForwardLimit", kClearOnForwardLimit},
                                       {"clearOnReverseLimit", kClearOnReverseLimit}};
inline constexpr FrameRow kFrame{"analogTempVbat", api::kStatusAinTempVbat, Bits::kBits7_6, 160, kFields};
}  // namespace analog_temp_vbat

// ---- 0x415C0: pulse-width input ----
namespace pulse_width {
inline constexpr BitField kPosition{0, 7, 24, true};
inline constexpr BitField kRiseToRise{3, 7, 19, true};  // units of 0.256 us
inline constexpr double kUsPerRiseToRiseUnit = 0.256;
inline constexpr BitField kVelocity{5, 4, 16, true};
inline constexpr Flag kPositionTimesEight{7, 4};
inline constexpr Flag kVelocityTimesEight{7, 3};
inline constexpr ScaledField kScaledPosition{kPosition, kPositionTimesEight};
inline constexpr ScaledField kScaledVelocity{kVelocity, kVelocityTimesEight};
// Rise-to-fall is the fraction (position & 0xFFF) / 4096 of rise-to-rise.
inline constexpr int32_t kDutyMask = 0xFFF;
inline constexpr int32_t kDutyFullScale = 4096;
inline constexpr FieldRow kFields[] = {{"position", kPosition},
                                       {"riseToRise", kRiseToRise},
                                       {"velocity", kVelocity},
                                       {"positionTimesEight", kPositionTimesEight},
                                       {"velocityTimesEight", kVelocityTimesEight}};
inline constexpr FrameRow kFrame{"pulseWidth", api::kStatusPulseWidth, Bits::kBits1_0, 160, kFields};
}  // namespace pulse_width

// ---- 0x41640 (PID loop 0) and 0x41C00 (PID loop 1, also the heading): the active trajectory ----
namespace trajectory {
inline constexpr ScaledField kPosition{{0, 7, 24, true}, {7, 1}};
inline constexpr ScaledField kVelocity{{3, 7, 16, true}, {7, 0}};
// The top eight bits of an 11-bit fraction of full output.
inline constexpr BitField kArbFeedFwd{5, 7, 8, true};
inline constexpr Flag kValid{7, 2};  // a trajectory point is active
inline constexpr FieldRow kFields[] = {
    {"position", kPosition}, {"velocity", kVelocity}, {"arbFeedFwd", kArbFeedFwd}, {"valid", kValid}};
inline constexpr FrameRow kFrame0{"trajectory0", api::kStatusTrajectory0, Bits::kBits7_6, 160, kFields};
inline constexpr FrameRow kFrame1{"trajectory1", api::kStatusTrajectory1, Bits::kBits7_6, 160, kFields};
}  // namespace trajectory

// ---- 0x416C0: selected sensor of PID loop 1, the closed-loop layout flag, one sticky fault ----
namespace sensor1 {
inline constexpr ScaledField kPosition{{0, 7, 24, true}, {5, 7}};
inline constexpr ScaledField kVelocity{{3, 7, 16, true}, {5, 6}};
// Set: 0x41700/0x41740 use the compact layout, which leaves room for a scramble selector.
inline constexpr Flag kCompactClosedLoopLayout{7, 4};
inline constexpr Flag kStickyFault10{5, 5};
inline constexpr Flag kRobotEnableDither{5, 4};
// The feedback device PID loop 1 is set to, numbered as analog_temp_vbat::kFeedbackDevice.
inline constexpr BitField kFeedbackDevice{5, 3, 4, false};
inline constexpr Flag kRobotLocked{7, 5};
inline constexpr FieldRow kFields[] = {{"position", kPosition},
                                       {"velocity", kVelocity},
                                       {"compactClosedLoopLayout", kCompactClosedLoopLayout},
                                       {"stickyFault10", kStickyFault10},
                                       {"robotEnableDither", kRobotEnableDither},
                                       {"feedbackDevice", kFeedbackDevice},
                                       {"robotLocked", kRobotLocked}};
inline constexpr FrameRow kFrame{"feedback1", api::kStatusFeedback1, Bits::kBits7_6, 250, kFields};
}  // namespace sensor1

// ---- 0x41700 (PID loop 0) and 0x41740 (PID loop 1): closed-loop error, integral, derivative ----
// Two layouts, chosen by sensor1::kCompactClosedLoopLayout. The compact one packs scaled fields and
// carries a scramble selector in bits 1-0 of byte 7; the wide one fills all eight bytes with data,
// so it has no selector, is never scrambled and has no scale flags.
namespace closed_loop {
inline constexpr BitField kError{0, 5, 22, true};
inline constexpr ScaledField kCompactError{kError, {3, 5}};
inline constexpr ScaledField kCompactIntegral{{3, 4, 21, true}, {3, 6}};
inline constexpr ScaledField kCompactDerivative{{6, 7, 13, true}, {3, 7}};
inline constexpr BitField kWideIntegral{3, 7, 24, true};
// The wide layout's error fills bytes 0-2; the device layer reads only its low 22 bits (kError).
inline constexpr BitField kWideErrorAllBits{0, 7, 24, true};
inline constexpr BitField kWideDerivative{6, 7, 16, true};
inline constexpr FieldRow kCompactFields[] = {
    {"error", kCompactError}, {"integral", kCompactIntegral}, {"derivative", kCompactDerivative}};
inline constexpr FieldRow kWideFields[] = {
    {"error", kError}, {"integral", kWideIntegral}, {"derivative", kWideDerivative}};
inline constexpr FrameRow kFrame0{"closedLoop0", api::kStatusPidLoop0, Bits::kBits1_0, 160, kCompactFields};
inline constexpr FrameRow kFrame1{"closedLoop1", api::kStatusPidLoop1, Bits::kBits1_0, 250, kCompactFields};
inline constexpr FrameRow kWideFrame0{"closedLoop0Wide", api::kStatusPidLoop0, std::nullopt, 160, kWideFields};
inline constexpr FrameRow kWideFrame1{"closedLoop1Wide", api::kStatusPidLoop1, std::nullopt, 250, kWideFields};
}  // namespace closed_loop

// ---- 0x41600: the motion-profile buffer (trajectory_point_codec.h reads and writes it whole) ----
namespace motion_profile {
inline constexpr Flag kIsUnderrun{0, 7};
inline constexpr Flag kHasUnderrun{0, 6};
inline constexpr BitField kOutputEnable{0, 5, 2, false};
inline constexpr Flag kIsLast{0, 3};
inline constexpr BitField kProfileSlotSelect0{0, 2, 2, false};
inline constexpr Flag kActivePointValid{0, 0};
inline constexpr BitField kSequence{1, 6, 2, false};  // the handshake sequence the device echoes
inline constexpr BitField kProfileSlotSelect1{1, 4, 2, false};
inline constexpr Flag kBufferFull{1, 7};
inline constexpr Flag kAuxPointsHeld{1, 2};  // the buffer holds points of PID loop 1 as well
inline constexpr BitField kBufferCount{2, 7, 8, false};
inline constexpr BitField kDurationMs{3, 7, 8, false};
inline constexpr FieldRow kFields[] = {{"isUnderrun", kIsUnderrun},
                                       {"hasUnderrun", kHasUnderrun},
                                       {"outputEnable", kOutputEnable},
                                       {"isLast", kIsLast},
                                       {"profileSlotSelect0", kProfileSlotSelect0},
                                       {"activePointValid", kActivePointValid},
                                       {"sequence", kSequence},
                                       {"profileSlotSelect1", kProfileSlotSelect1},
                                       {"bufferFull", kBufferFull},
                                       {"auxPointsHeld", kAuxPointsHeld},
                                       {"bufferCount", kBufferCount},
                                       {"durationMs", kDurationMs}};
// The host paces motion-profile points on this frame's echo, so it comes often.
inline constexpr FrameRow kFrame{"motionProfile", api::kStatusMotionProfile, std::nullopt, 10, kFields};
}  // namespace motion_profile

// ---- 0x42500: integrated sensor of the brushless model ----
namespace integrated_sensor {
inline constexpr BitField kPosition{0, 7, 27, true};
inline constexpr BitField kAbsolutePosition{6, 6, 11, false};
inline constexpr BitField kVelocity{3, 4, 19, true};
inline constexpr BitField kStartupStrategy{5, 1, 2, false};  // 0 starts from zero, 1 from the absolute position
inline constexpr Flag kAbsoluteSigned{6, 7};                 // the absolute position reads as signed 11 bits
inline constexpr FieldRow kFields[] = {{"position", kPosition},
                                       {"absolutePosition", kAbsolutePosition},
                                       {"velocity", kVelocity},
                                       {"startupStrategy", kStartupStrategy},
                                       {"absoluteSigned", kAbsoluteSigned}};
inline constexpr FrameRow kFrame{"integratedSensor", api::kStatusIntegratedSensor, Bits::kBits1_0, 20, kFields};
}  // namespace integrated_sensor

// ---- 0x41240: currents of the brushless model; little-endian, never scrambled ----
namespace currents {
inline constexpr LeField kStator{4, 2, true};
inline constexpr LeField kSupply{6, 2, true};
inline constexpr double kAmpsPerUnit = 0.01;
inline constexpr FieldRow kFields[] = {{"stator", kStator}, {"supply", kSupply}};
inline constexpr FrameRow kFrame{"currents", api::kStatusCurrents, std::nullopt, 20, kFields};
}  // namespace currents

// ---- 0x41680: the accessory port; never scrambled ----
namespace accessory_port {
inline constexpr BitField kPortState{1, 3, 4, false};  // below 5: nothing plugged in
inline constexpr BitField kBitrate{2, 7, 16, false};   // hundreds of bits per second
inline constexpr BitField kDisconnectCount{7, 7, 8, false};
inline constexpr int kFirstPluggedInState = 5;
inline constexpr FieldRow kFields[] = {
    {"portState", kPortState}, {"bitrate", kBitrate}, {"disconnectCount", kDisconnectCount}};
inline constexpr FrameRow kFrame{"accessoryPort", api::kStatusAccessoryPort, std::nullopt, 250, kFields};
}  // namespace accessory_port

// ---- 0x42540: temperatures of the brushless model, whole degrees Celsius; never scrambled ----
namespace temperatures {
inline constexpr BitField kDevice{0, 7, 12, true};
inline constexpr BitField kProcessor{1, 3, 12, true};
inline constexpr FieldRow kFields[] = {{"device", kDevice}, {"processor", kProcessor}};
inline constexpr FrameRow kFrame{"temperatures", api::kStatusTemperatures, std::nullopt, 250, kFields};
}  // namespace temperatures

// ---- 0x41000: the tone of music mode, in hertz ----
namespace music {
inline constexpr BitField kFrequencyHz{4, 7, 16, true};
}  // namespace music
// ---- The main control frame, which the device layer sends and the simulated controllers obey ----
// Check bit as described in control_frame_check_bit.h.
namespace main_control {
inline constexpr BitField kDemand0{0, 7, 24, true};
inline constexpr BitField kDemand1{3, 7, 18, true};  // bytes 3-4, then byte 5 bits 7-6
inline constexpr Flag kSoftLimitsOff{5, 5};
inline constexpr Flag kVoltageCompensation{5, 4};
inline constexpr BitField kMode{5, 3, 4, false};
inline constexpr Flag kLimitSwitchesOff{6, 7};
inline constexpr BitField kDemand1Type{6, 6, 2, false};  // 0 none, 1 raw, 2 percent scaled
inline constexpr Flag kDemand1TypePercent{6, 6};
inline constexpr Flag kCheckBit{6, 4};
inline constexpr Flag kInversionType{6, 2};  // set by inversion types 2 and 3
inline constexpr BitField kNeutralMode{6, 1, 2, false};
inline constexpr Flag kSensorPhase{7, 7};
inline constexpr Flag kInvertOutput{7, 6};
inline constexpr Flag kFirmwareFrameOff{7, 5};
inline constexpr Flag kCurrentLimit{7, 4};
inline constexpr BitField kProfileSlot1{7, 3, 2, false};
inline constexpr BitField kProfileSlot0{7, 1, 2, false};
}  // namespace main_control

// ---- 0x40200: the diagnostic control frame, sent by the diagnostics server to drive one motor ----
// Check bit as the main control frame's (control_frame_check_bit.h). Invert and sensor phase apply
// only when their override bit asks for them.
namespace diagnostic_control {
inline constexpr BitField kDemand0{0, 7, 24, true};
inline constexpr BitField kDemand1{3, 7, 18, true};  // bytes 3-4, then byte 5 bits 7-6
inline constexpr BitField kMode{5, 3, 4, false};
inline constexpr Flag kVoltageCompensation{5, 4};
inline constexpr Flag kOverrideSensorPhase{6, 0};
inline constexpr Flag kOverrideInvert{6, 1};
inline constexpr Flag kInvertStrategy{6, 2};
inline constexpr Flag kCheckBit{6, 4};
inline constexpr Flag kAuxPid1{6, 5};
inline constexpr Flag kArbFeedFwdOnDemand1{6, 6};
inline constexpr BitField kProfileSlot0{7, 1, 2, false};
inline constexpr BitField kProfileSlot1{7, 3, 2, false};
inline constexpr Flag kCurrentLimit{7, 4};
inline constexpr Flag kInvertDirection{7, 6};
inline constexpr Flag kSensorPhase0{7, 7};
// The mode a frame asks for when it asks for none the device knows: neutral.
inline constexpr int kNeutralMode = 15;
}  // namespace diagnostic_control

// The status frames every model sends, and the brushless model's besides them.
inline constexpr std::array kStatusFrames = {
    general::kFrame,      sensor0::kFrame,     quadrature::kFrame,   analog_temp_vbat::kFrame,
    pulse_width::kFrame,  trajectory::kFrame0, sensor1::kFrame,      closed_loop::kFrame0,
    closed_loop::kFrame1, trajectory::kFrame1, extra_faults::kFrame, motion_profile::kFrame,
    accessory_port::kFrame,
};
inline constexpr auto kBrushlessStatusFrames =
    JoinRows(kStatusFrames, std::array{integrated_sensor::kFrame, currents::kFrame, temperatures::kFrame});
// Layouts a frame takes besides its row above.
inline constexpr std::array kAlternateLayouts = {closed_loop::kWideFrame0, closed_loop::kWideFrame1};

}  // namespace zorv::aldrith::protocol::mot_controller
