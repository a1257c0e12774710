#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "diagnostics/config2/fields/field_table.h"

// The sub-groups that only the motor controller with an integrated sensor has. Their rows (JSON
// key, image word, conversion) live in morvo_zd_subgroups.cpp. Every field starts at zero, so a
// document that lacks a group stores zeros.
namespace zorv::aldrith::diagnostics::config2 {

// A current limit that engages once the current stays above a threshold for a time: amperes and
// seconds, kept by the device in whole amperes and whole milliseconds.
struct TriggeredCurrentLimit {
    bool enable = false;
    double currentLimit = 0.0;
    double triggerThresholdCurrent = 0.0;
    double triggerThresholdTime = 0.0;
};

class SupplyCurrentLimitGroup : public TableGroup<SupplyCurrentLimitGroup>, public TriggeredCurrentLimit {
public:
    static constexpr std::string_view kType = "SupplyCurrentLimitGroup";
    static std::span<const FieldRow<SupplyCurrentLimitGroup>> Fields();
};

class StatorCurrentLimitGroup : public TableGroup<StatorCurrentLimitGroup>, public TriggeredCurrentLimit {
public:
    static constexpr std::string_view kType = "StatorCurrentLimitGroup";
    static std::span<const FieldRow<StatorCurrentLimitGroup>> Fields();
};

// The brake current limits have their words in the image, but no aggregate holds them: an image
// stored by the integrated-sensor controller keeps their words at zero.
struct BrakeCurrentLimit {
    bool enable = false;
    double currentLimit = 0.0;
};

class NeutralBrakeCurrentLimitGroup : public TableGroup<NeutralBrakeCurrentLimitGroup>, public BrakeCurrentLimit {
public:
    static constexpr std::string_view kType = "NeutralBrakeCurrentLimitGroup";
    static std::span<const FieldRow<NeutralBrakeCurrentLimitGroup>> Fields();
};

class RegenBrakeCurrentLimitGroup : public TableGroup<RegenBrakeCurrentLimitGroup>, public BrakeCurrentLimit {
public:
    static constexpr std::string_view kType = "RegenBrakeCurrentLimitGroup";
    static std::span<const FieldRow<RegenBrakeCurrentLimitGroup>> Fields();
};

// Two values the firmware keeps for the user and never reads.
class CustomParams : public TableGroup<CustomParams> {
public:
    static constexpr std::string_view kType = "CustomParams";
    static std::span<const FieldRow<CustomParams>> Fields();

    int32_t customParam0 = 0;
    int32_t customParam1 = 0;
};

// How the integrated sensor's absolute position is ranged and initialised; the integer codes are
// the device's own.
class MorvoZD_IntegratedSensor_Group : public TableGroup<MorvoZD_IntegratedSensor_Group> {
public:
    static constexpr std::string_view kType = "IntegratedSensor";
    static std::span<const FieldRow<MorvoZD_IntegratedSensor_Group>> Fields();

    int32_t sensorInitializationStrategy = 0;
    int32_t absoluteSensorRange = 0;
    double sensorOffset = 0.0;  // whole degrees on the device
};

}  // namespace zorv::aldrith::diagnostics::config2
