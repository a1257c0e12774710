#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

#include "diagnostics/config2/device_config_image.h"
#include "diagnostics/config2/fields/field_table.h"

// The sub-groups of the motor controllers, one topic each. Their rows (JSON key, image word,
// conversion) live in motor_controller_subgroups.cpp. The integrated-sensor controller places the
// same sub-groups at the same words. Every field starts at zero, so a document that lacks a group
// stores zeros, never leftovers.
namespace zorv::aldrith::diagnostics::config2 {

class MotorOutputGroup : public TableGroup<MotorOutputGroup> {
public:
    static constexpr std::string_view kType = "MotorOutputGroup";
    static std::span<const FieldRow<MotorOutputGroup>> Fields();

    int32_t neutralMode = 0;
    double neutralDeadband = 0.0;       // fraction of full output
    double openLoopRamp = 0.0;          // seconds
    double peakForwardOutput = 0.0;     // fraction 0..1
    double peakReverseOutput = 0.0;     // fraction -1..0
    double nominalForwardOutput = 0.0;  // fraction 0..1
    double nominalReverseOutput = 0.0;  // fraction -1..0
};

// Amperes and milliseconds as the device takes them.
class CurrentLimitGroup : public TableGroup<CurrentLimitGroup> {
public:
    static constexpr std::string_view kType = "CurrentLimitGroup";
    static std::span<const FieldRow<CurrentLimitGroup>> Fields();

    double peakCurrentLimit = 0.0;
    double peakCurrentDuration = 0.0;
    double continuousCurrentLimit = 0.0;
};

class VoltageCompGroup : public TableGroup<VoltageCompGroup> {
public:
    static constexpr std::string_view kType = "VoltageCompGroup";
    static std::span<const FieldRow<VoltageCompGroup>> Fields();

    double voltageCompensationSaturation = 0.0;  // volts
};

class HardLimitSwitchGroup : public TableGroup<HardLimitSwitchGroup> {
public:
    static constexpr std::string_view kType = "HardLimitSwitchGroup";
    static std::span<const FieldRow<HardLimitSwitchGroup>> Fields();

    int32_t limitForward = 0;
    int32_t limitReverse = 0;
    int32_t limitForwardSource = 0;
    int32_t limitReverseSource = 0;
    int32_t limitForwardDeviceId = 0;
    int32_t limitReverseDeviceId = 0;
};

class SoftLimitSwitchGroup : public TableGroup<SoftLimitSwitchGroup> {
public:
    static constexpr std::string_view kType = "SoftLimitSwitchGroup";
    static std::span<const FieldRow<SoftLimitSwitchGroup>> Fields();

    bool forwardSoftLimitEnable = false;
    bool reverseSoftLimitEnable = false;
    double softLimitForwardValue = 0.0;  // sensor units
    double softLimitReverseValue = 0.0;  // sensor units
};

class MotionGlideGroup : public TableGroup<MotionGlideGroup> {
public:
    static constexpr std::string_view kType = "MotionGlideGroup";
    static std::span<const FieldRow<MotionGlideGroup>> Fields();

    double cruiseVelocity = 0.0;
    double acceleration = 0.0;
    int32_t curveStrength = 0;
};

class MotionProfileGroup : public TableGroup<MotionProfileGroup> {
public:
    static constexpr std::string_view kType = "MotionProfileGroup";
    static std::span<const FieldRow<MotionProfileGroup>> Fields();

    int32_t baseTrajectoryPeriodMs = 0;
    bool trajectoryInterpolationEnable = false;
};

class ClosedLoopGroup : public TableGroup<ClosedLoopGroup> {
public:
    static constexpr std::string_view kType = "ClosedLoopGroup";
    static std::span<const FieldRow<ClosedLoopGroup>> Fields();

    double closedLoopRamp = 0.0;  // seconds
    int32_t pid0PrimaryFeedbackSensor = 0;
    double pid0PrimarySensorCoefficient = 0.0;
    int32_t pid1AuxFeedbackSensor = 0;
    double pid1AuxSensorCoefficient = 0.0;
    bool pid1Polarity = false;
};

// One closed-loop slot; slot s occupies the nine words from kFirstWord + kWordsPerSlot * s.
class SlotGroup : public TableGroup<SlotGroup> {
public:
    static constexpr std::string_view kType = "SlotGroup";
    static constexpr int kSlots = 4;
    static constexpr int kFirstWord = 34;
    static constexpr int kWordsPerSlot = 9;
    static std::span<const FieldRow<SlotGroup>> Fields();

    // A slot outside 0..3 reads and writes nothing.
    int LoadFromImage(const DeviceConfigImage& image, int slot);
    int StoreToImage(DeviceConfigImage& image, int slot) const;

    double kP = 0.0;
    double kI = 0.0;
    double kD = 0.0;
    double kF = 0.0;
    double iZone = 0.0;
    double allowableError = 0.0;
    double maxIntegralAccum = 0.0;
    double peakOutput = 0.0;  // fraction 0..1
    uint32_t loopPeriodMs = 0;
};

class RemoteSensorGroup : public TableGroup<RemoteSensorGroup> {
public:
    static constexpr std::string_view kType = "RemoteSensorGroup";
    static std::span<const FieldRow<RemoteSensorGroup>> Fields();

    int32_t filter0DeviceId = 0;
    int32_t filter1DeviceId = 0;
    int32_t filter0Source = 0;
    int32_t filter1Source = 0;
    bool neutralIfMissingRemoteSensorDurClosedLoop = false;
    bool neutralIfMissingRemoteLimitSwitch = false;
    bool neutralIfMissingRemoteSoftLimit = false;
    int32_t sumTerm0 = 0;
    int32_t sumTerm1 = 0;
    int32_t diffTerm0 = 0;
    int32_t diffTerm1 = 0;
};

// With quadIndexFlag set (a controller without a quadrature index input) the third value is neither
// read nor written to JSON, and its word is always stored as 0; a load still reads it.
class HomeSensorGroup : public TableGroup<HomeSensorGroup> {
public:
    static constexpr std::string_view kType = "HomeSensorGroup";
    static std::span<const FieldRow<HomeSensorGroup>> Fields();

    int FromJson(const nlohmann::json& values) override;
    int ToJson(nlohmann::json& values) const override;
    int StoreToImage(DeviceConfigImage& image) const;

    bool quadIndexFlag = false;
    bool clearPosOnForwardLimit = false;
    bool clearPosOnReverseLimit = false;
    bool clearPosOnQuadIndex = false;

private:
    std::span<const FieldRow<HomeSensorGroup>> JsonFields() const;
};

class AdvancedSensorMeas : public TableGroup<AdvancedSensorMeas> {
public:
    static constexpr std::string_view kType = "AdvancedSensorMeas";
    static std::span<const FieldRow<AdvancedSensorMeas>> Fields();

    int32_t velocityPeriod = 0;
    int32_t velocityWindow = 0;
    int32_t voltageMeasFilter = 0;
    bool feedbackNotContinuous = false;
    int32_t pulseWidthEdgesPerRotation = 0;
    int32_t pulseWidthFilterWindow = 0;
};

}  // namespace zorv::aldrith::diagnostics::config2
