/*
 * Binds the motor controllers' settings to their JSON keys, image words and conversions through
 * constant tables with one row per value. A group's Fields() hands its table to shared routines
 * that walk the rows, so a new value needs a row and a member rather than new code. The
 * closed-loop slots share one table, shifted to the words of the slot in hand. The home sensor
 * drops its quad-index value when quadIndexFlag is set, so that flag must be settled before JSON
 * is handled or the image is stored. Together the tables fill words 1 to 88 with no gap or
 * overlap.
 */
#include "diagnostics/config2/groups/motor_controller_subgroups.h"

// Each table lists a sub-group's values in the order they are read from and written to JSON,
// with the image word each one occupies.
namespace zorv::aldrith::diagnostics::config2 {

namespace {

using C = Conversion;

// The image interleaves peak and nominal outputs, words 8 and 9 forward and 10 and 11 reverse,
// while JSON lists both peaks first. Sorting these rows by word would change the JSON order and
// leave the image as it is.
constexpr FieldTable<MotorOutputGroup, 7> kMotorOutputFields{{
    {"Neutral Mode", 1, C::kSigned, &MotorOutputGroup::neutralMode},
    {"Neutral Deadband", 33, C::kSignedFraction, &MotorOutputGroup::neutralDeadband},
    {"Open Loop Ramp", 31, C::kRampSeconds, &MotorOutputGroup::openLoopRamp},
    {"Peak Forward Output", 8, C::kForwardFraction, &MotorOutputGroup::peakForwardOutput},
    {"Peak Reverse Output", 10, C::kReverseFraction, &MotorOutputGroup::peakReverseOutput},
    {"Nominal Forward Output", 9, C::kForwardFraction, &MotorOutputGroup::nominalForwardOutput},
    {"Nominal Reverse Output", 11, C::kReverseFraction, &MotorOutputGroup::nominalReverseOutput},
}};

constexpr FieldTable<CurrentLimitGroup, 3> kCurrentLimitFields{{
    {"Peak Current Limit", 28, C::kWholeUnsigned, &CurrentLimitGroup::peakCurrentLimit},
    {"Peak Current Duration", 29, C::kWholeUnsigned, &CurrentLimitGroup::peakCurrentDuration},
    {"Continuous Current Limit", 30, C::kWholeUnsigned, &CurrentLimitGroup::continuousCurrentLimit},
}};

constexpr FieldTable<VoltageCompGroup, 1> kVoltageCompFields{{
    {"Voltage Compensation Saturation", 12, C::kVolts, &VoltageCompGroup::voltageCompensationSaturation},
}};

// Forward and reverse take neighbouring words: 2 and 3, 20 and 21, 22 and 23. All six members have
// the same type, so a swapped pair of words would still compile and pass the type check below.
constexpr FieldTable<HardLimitSwitchGroup, 6> kHardLimitSwitchFields{{
    {"Limit Forward", 2, C::kSigned, &HardLimitSwitchGroup::limitForward},
    {"Limit Reverse", 3, C::kSigned, &HardLimitSwitchGroup::limitReverse},
    {"Limit Forward Source", 20, C::kSigned, &HardLimitSwitchGroup::limitForwardSource},
    {"Limit Reverse Source", 21, C::kSigned, &HardLimitSwitchGroup::limitReverseSource},
    {"Limit Forward Device ID", 22, C::kSigned, &HardLimitSwitchGroup::limitForwardDeviceId},
    {"Limit Reverse Device ID", 23, C::kSigned, &HardLimitSwitchGroup::limitReverseDeviceId},
}};

// The enables lead in JSON although their words, 6 and 7, follow the limits' words, 4 and 5. The
// limits take the signed conversion because a sensor position can lie below zero.
constexpr FieldTable<SoftLimitSwitchGroup, 4> kSoftLimitSwitchFields{{
    {"Forward Soft Limit Enable", 6, C::kFlag, &SoftLimitSwitchGroup::forwardSoftLimitEnable},
    {"Reverse Soft Limit Enable", 7, C::kFlag, &SoftLimitSwitchGroup::reverseSoftLimitEnable},
    {"Soft Limit Forward Value", 4, C::kWholeSigned, &SoftLimitSwitchGroup::softLimitForwardValue},
    {"Soft Limit Reverse Value", 5, C::kWholeSigned, &SoftLimitSwitchGroup::softLimitReverseValue},
}};

// These words are not one block: 77 and 78 belong to the motion profile, and the curve strength
// sits in word 88, the last of a 356-byte image (89 words, 0 to 88).
constexpr FieldTable<MotionGlideGroup, 3> kMotionGlideFields{{
    {"Cruise Velocity", 75, C::kWholeUnsigned, &MotionGlideGroup::cruiseVelocity},
    {"Acceleration", 76, C::kWholeUnsigned, &MotionGlideGroup::acceleration},
    {"Curve Strength", 88, C::kSigned, &MotionGlideGroup::curveStrength},
}};

// The enable uses the inverted-flag conversion, so the member and word 78 have opposite senses;
// plain kFlag would turn the setting around.
constexpr FieldTable<MotionProfileGroup, 2> kMotionProfileFields{{
    {"Base Trajectory Period Ms", 77, C::kSigned, &MotionProfileGroup::baseTrajectoryPeriodMs},
    {"Trajectory Interpolation Enable", 78, C::kInvertedFlag, &MotionProfileGroup::trajectoryInterpolationEnable},
}};

// Rows are grouped by PID loop but words by kind: loop n has its sensor in word 16 + n and its
// coefficient in word 18 + n, so loop 1 uses 17 and 19. The polarity's word 70 is the first one
// after the four slots, 34 + 4 * 9.
constexpr FieldTable<ClosedLoopGroup, 6> kClosedLoopFields{{
    {"Closed Loop Ramp", 32, C::kRampSeconds, &ClosedLoopGroup::closedLoopRamp},
    {"PID 0 Primary Feedback Sensor", 16, C::kSigned, &ClosedLoopGroup::pid0PrimaryFeedbackSensor},
    {"PID 0 Primary Sensor Coefficient", 18, C::kCoefficient16, &ClosedLoopGroup::pid0PrimarySensorCoefficient},
    {"PID 1 Aux Feedback Sensor", 17, C::kSigned, &ClosedLoopGroup::pid1AuxFeedbackSensor},
    {"PID 1 Aux Sensor Coefficient", 19, C::kCoefficient16, &ClosedLoopGroup::pid1AuxSensorCoefficient},
    {"PID 1 Polarity", 70, C::kFlag, &ClosedLoopGroup::pid1Polarity},
}};

// Words are offsets from the slot's first word.
constexpr FieldTable<SlotGroup, 9> kSlotFields{{
    {"kP", 0, C::kGain22, &SlotGroup::kP},
    {"kI", 1, C::kGain22, &SlotGroup::kI},
    {"kD", 2, C::kGain22, &SlotGroup::kD},
    {"kF", 3, C::kGain22Signed, &SlotGroup::kF},
    {"I Zone", 4, C::kWholeUnsigned, &SlotGroup::iZone},
    {"Allowable Error", 5, C::kWholeUnsigned, &SlotGroup::allowableError},
    {"Max Integral Accum", 6, C::kWholeUnsigned, &SlotGroup::maxIntegralAccum},
    {"Peak Output", 7, C::kFraction, &SlotGroup::peakOutput},
    {"Loop Period Ms", 8, C::kUnsigned, &SlotGroup::loopPeriodMs},
}};

// The three "Neutral If Missing" rows are inverted flags, unlike the plain flags of the home
// sensor, whose words 81 to 83 lie between theirs (80, 84 and 85).
constexpr FieldTable<RemoteSensorGroup, 11> kRemoteSensorFields{{
    {"Filter 0 Device ID", 71, C::kSigned, &RemoteSensorGroup::filter0DeviceId},
    {"Filter 1 Device ID", 72, C::kSigned, &RemoteSensorGroup::filter1DeviceId},
    {"Filter 0 Source", 73, C::kSigned, &RemoteSensorGroup::filter0Source},
    {"Filter 1 Source", 74, C::kSigned, &RemoteSensorGroup::filter1Source},
    {"Neutral If Missing Remote Sensor Dur Closed Loop", 80, C::kInvertedFlag,
     &RemoteSensorGroup::neutralIfMissingRemoteSensorDurClosedLoop},
    {"Neutral If Missing Remote Limit Switch", 84, C::kInvertedFlag, &RemoteSensorGroup::neutralIfMissingRemoteLimitSwitch},
    {"Neutral If Missing Remote Soft Limit", 85, C::kInvertedFlag, &RemoteSensorGroup::neutralIfMissingRemoteSoftLimit},
    {"Sum Term 0", 24, C::kSigned, &RemoteSensorGroup::sumTerm0},
    {"Sum Term 1", 25, C::kSigned, &RemoteSensorGroup::sumTerm1},
    {"Diff Term 0", 26, C::kSigned, &RemoteSensorGroup::diffTerm0},
    {"Diff Term 1", 27, C::kSigned, &RemoteSensorGroup::diffTerm1},
}};

// The quad-index row is last: with the flag set only the rows before it are JSON values.
constexpr FieldTable<HomeSensorGroup, 3> kHomeSensorFields{{
    {"Clear Pos On Forward Limit", 81, C::kFlag, &HomeSensorGroup::clearPosOnForwardLimit},
    {"Clear Pos On Reverse Limit", 82, C::kFlag, &HomeSensorGroup::clearPosOnReverseLimit},
    {"Clear Pos On Quad Index", 83, C::kFlag, &HomeSensorGroup::clearPosOnQuadIndex},
}};

constexpr FieldTable<AdvancedSensorMeas, 6> kAdvancedSensorMeasFields{{
    {"Velocity Period", 13, C::kSigned, &AdvancedSensorMeas::velocityPeriod},
    {"Velocity Window", 14, C::kSigned, &AdvancedSensorMeas::velocityWindow},
    {"Voltage Meas Filter", 15, C::kSigned, &AdvancedSensorMeas::voltageMeasFilter},
    {"Feedback Not Continuous", 79, C::kFlag, &AdvancedSensorMeas::feedbackNotContinuous},
    {"Pulse Width Edges Per Rotation", 86, C::kSigned, &AdvancedSensorMeas::pulseWidthEdgesPerRotation},
    {"Pulse Width Filter Window", 87, C::kSigned, &AdvancedSensorMeas::pulseWidthFilterWindow},
}};

// A row's conversion and its member's type must agree, for example kFlag with bool, kSigned with
// int32_t and kWholeUnsigned with double. Checking it here turns a mismatch into a build error.
// The check covers types only, not word numbers or keys, and a new table has to be added to this
// list by hand.
static_assert(FieldTypesMatch(kMotorOutputFields) && FieldTypesMatch(kCurrentLimitFields) &&
              FieldTypesMatch(kVoltageCompFields) && FieldTypesMatch(kHardLimitSwitchFields) &&
              FieldTypesMatch(kSoftLimitSwitchFields) && FieldTypesMatch(kMotionGlideFields) &&
              FieldTypesMatch(kMotionProfileFields) && FieldTypesMatch(kClosedLoopFields) &&
              FieldTypesMatch(kSlotFields) && FieldTypesMatch(kRemoteSensorFields) &&
              FieldTypesMatch(kHomeSensorFields) && FieldTypesMatch(kAdvancedSensorMeasFields),
              "every field has the type its conversion stores");

// Serves both as the index of the quad-index row and as the number of rows before it, which works
// only while that row is last. A row added ahead of it means raising this number.
constexpr std::size_t kHomeSensorQuadIndexRow = 2;

// Keeps a slot number from reaching words of other groups: slot 4 would start at word 70, the PID
// 1 polarity, and slot -1 at word 25, a sum term.
bool ValidSlot(int slot) { return slot >= 0 && slot < SlotGroup::kSlots; }
// Slots follow one another without gaps: slot 0 has words 34 to 42 and slot 3 has 61 to 69. For
// slot 2 the base is 34 + 9 * 2 = 52, so its kF, at offset 3, lands in word 55.
int SlotFirstWord(int slot) { return SlotGroup::kFirstWord + SlotGroup::kWordsPerSlot * slot; }

}  // namespace

// The spans returned here and below view tables with static storage, so they stay valid for the
// whole run and callers may keep them.
std::span<const FieldRow<MotorOutputGroup>> MotorOutputGroup::Fields() { return kMotorOutputFields; }
std::span<const FieldRow<CurrentLimitGroup>> CurrentLimitGroup::Fields() { return kCurrentLimitFields; }
std::span<const FieldRow<VoltageCompGroup>> VoltageCompGroup::Fields() { return kVoltageCompFields; }
std::span<const FieldRow<HardLimitSwitchGroup>> HardLimitSwitchGroup::Fields() { return kHardLimitSwitchFields; }
std::span<const FieldRow<SoftLimitSwitchGroup>> SoftLimitSwitchGroup::Fields() { return kSoftLimitSwitchFields; }
std::span<const FieldRow<MotionGlideGroup>> MotionGlideGroup::Fields() { return kMotionGlideFields; }
std::span<const FieldRow<MotionProfileGroup>> MotionProfileGroup::Fields() { return kMotionProfileFields; }
std::span<const FieldRow<ClosedLoopGroup>> ClosedLoopGroup::Fields() { return kClosedLoopFields; }
std::span<const FieldRow<SlotGroup>> SlotGroup::Fields() { return kSlotFields; }
std::span<const FieldRow<RemoteSensorGroup>> RemoteSensorGroup::Fields() { return kRemoteSensorFields; }
std::span<const FieldRow<HomeSensorGroup>> HomeSensorGroup::Fields() { return kHomeSensorFields; }
std::span<const FieldRow<AdvancedSensorMeas>> AdvancedSensorMeas::Fields() { return kAdvancedSensorMeasFields; }

// The slot's first word is passed as the base that the row offsets are added to. An out-of-range
// slot leaves the members as they were and still returns ZORV_DI_OKAY, so the status does not
// reveal the skip.
int SlotGroup::LoadFromImage(const DeviceConfigImage& image, int slot) {
    if (ValidSlot(slot)) LoadFields(*this, Fields(), image, SlotFirstWord(slot));
    return ZORV_DI_OKAY;
}

int SlotGroup::StoreToImage(DeviceConfigImage& image, int slot) const {
    if (ValidSlot(slot)) StoreFields(*this, Fields(), image, SlotFirstWord(slot));
    return ZORV_DI_OKAY;
}

// With the flag set, the span holds just the two limit-switch rows, so the shared JSON routines
// never see the quad-index key. Fields() itself keeps all three rows for the image.
std::span<const FieldRow<HomeSensorGroup>> HomeSensorGroup::JsonFields() const {
    return quadIndexFlag ? Fields().first(kHomeSensorQuadIndexRow) : Fields();
}

// When the flag is set, a quad-index key in the document is not looked up and clearPosOnQuadIndex
// keeps its earlier value.
int HomeSensorGroup::FromJson(const nlohmann::json& values) { return ReadFields(*this, JsonFields(), values); }

int HomeSensorGroup::ToJson(nlohmann::json& values) const { return WriteFields(*this, JsonFields(), values); }

int HomeSensorGroup::StoreToImage(DeviceConfigImage& image) const {
    StoreFields(*this, Fields(), image, 0);
    // Must follow StoreFields, which has just written the member to word 83. The member can be
    // true even with the flag set, for instance after a load, and the zero has to win.
    if (quadIndexFlag) WriteWord(image, Fields()[kHomeSensorQuadIndexRow].word, 0);
    return ZORV_DI_OKAY;
}

}  // namespace zorv::aldrith::diagnostics::config2
