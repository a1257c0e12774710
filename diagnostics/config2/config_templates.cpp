/*
 * Supplies the JSON skeleton that a model's configuration document starts from. The model text is
 * resolved to a family by the families table, the family id selects one of the constant texts
 * below, and that text is parsed into a new document for the caller. A model without a family, or
 * a family without a template, gets the empty skeleton instead of an error. The texts themselves
 * are never modified, so filling one returned document has no effect on the next. A compile-time
 * check ties the set of templates to the families that have a config group.
 */
#include "diagnostics/config2/config_templates.h"

#include <array>
#include <string_view>

#include "protocol/device_families.h"

namespace zorv::aldrith::diagnostics {

namespace {

// The four slots share the type "SlotGroup" and differ by "Ordinal" 0 to 3, so that pair is what
// identifies an entry; Slot 2, for example, is SlotGroup with ordinal 2 and sort 10. ConfigsMatch
// pairs entries the same way, and two entries with equal type and ordinal would collapse into one
// there. It reads neither "Name", "Description" nor "Sort", so those can change without affecting
// a comparison. The raw string delimiter lets the JSON keep its quotes unescaped.
constexpr std::string_view kMorvoQrkTemplate = R"json({"Configs": [
{"Name": "Motor Output", "Type": "MotorOutputGroup", "Description": "Group of all configs relating to motor output", "Ordinal": 0, "Sort": 0, "Values": {}},
{"Name": "Current Limit", "Type": "CurrentLimitGroup", "Description": "Group of all configs relating to current limit", "Ordinal": 0, "Sort": 1, "Values": {}},
{"Name": "Voltage Comp", "Type": "VoltageCompGroup", "Description": "Group of all configs relating to current limit", "Ordinal": 0, "Sort": 2, "Values": {}},
{"Name": "Hardware Limit Switches", "Type": "HardLimitSwitchGroup", "Description": "Group of all configs relating to hardware limit switches", "Ordinal": 0, "Sort": 3, "Values": {}},
{"Name": "Software Limit Switches", "Type": "SoftLimitSwitchGroup", "Description": "Group of all configs relating to software limit switches", "Ordinal": 0, "Sort": 4, "Values": {}},
{"Name": "Motion Glide", "Type": "MotionGlideGroup", "Description": "Group of all configs relating to PID 1", "Ordinal": 0, "Sort": 5, "Values": {}},
{"Name": "Motion Profile", "Type": "MotionProfileGroup", "Description": "Group of all configs relating to software limit switches", "Ordinal": 0, "Sort": 6, "Values": {}},
{"Name": "Closed Loop", "Type": "ClosedLoopGroup", "Description": "Group of all configs relating to slot 0", "Ordinal": 0, "Sort": 7, "Values": {}},
{"Name": "Slot 0", "Type": "SlotGroup", "Description": "Group of all configs relating to slot 0", "Ordinal": 0, "Sort": 8, "Values": {}},
{"Name": "Slot 1", "Type": "SlotGroup", "Description": "Group of all configs relating to slot 1", "Ordinal": 1, "Sort": 9, "Values": {}},
{"Name": "Slot 2", "Type": "SlotGroup", "Description": "Group of all configs relating to slot 2", "Ordinal": 2, "Sort": 10, "Values": {}},
{"Name": "Slot 3", "Type": "SlotGroup", "Description": "Group of all configs relating to slot 3", "Ordinal": 3, "Sort": 11, "Values": {}},
{"Name": "Remote Sensor", "Type": "RemoteSensorGroup", "Description": "Remote Filters", "Ordinal": 0, "Sort": 12, "Values": {}},
{"Name": "Home Sensor", "Type": "HomeSensorGroup", "Description": "Group of all configs relating to software limit switches", "Ordinal": 0, "Sort": 13, "Values": {}},
{"Name": "Advanced Sensor and Meas", "Type": "AdvancedSensorMeas", "Description": "Group of configs relating to advanced sensor features and filters", "Ordinal": 0, "Sort": 14, "Values": {}}
]})json";

// The current limit is split here into two types, SupplyCurrentLimitGroup and
// StatorCurrentLimitGroup, where the morvo qrk text has the single CurrentLimitGroup. The strings
// are not interchangeable, since conversions are looked up by exact type. "Sort" goes from 2 to 5
// after the stator entry; the values still rise through the array, so the relative order holds
// across the gap. The slots therefore sit at 11 to 14 instead of 8 to 11, while their ordinals
// stay 0 to 3.
constexpr std::string_view kMorvoZdTemplate = R"json({"Configs": [
{"Name": "Motor Output", "Type": "MotorOutputGroup", "Description": "Group of all configs relating to motor output", "Ordinal": 0, "Sort": 0, "Values": {}},
{"Name": "Current Limit - Supply", "Type": "SupplyCurrentLimitGroup", "Description": "Group of all configs relating to current limit", "Ordinal": 0, "Sort": 1, "Values": {}},
{"Name": "Current Limit - Stator", "Type": "StatorCurrentLimitGroup", "Description": "Group of all configs relating to current limit", "Ordinal": 0, "Sort": 2, "Values": {}},
{"Name": "Voltage Comp", "Type": "VoltageCompGroup", "Description": "Group of all configs relating to current limit", "Ordinal": 0, "Sort": 5, "Values": {}},
{"Name": "Hardware Limit Switches", "Type": "HardLimitSwitchGroup", "Description": "Group of all configs relating to hardware limit switches", "Ordinal": 0, "Sort": 6, "Values": {}},
{"Name": "Software Limit Switches", "Type": "SoftLimitSwitchGroup", "Description": "Group of all configs relating to software limit switches", "Ordinal": 0, "Sort": 7, "Values": {}},
{"Name": "Motion Glide", "Type": "MotionGlideGroup", "Description": "Group of all configs relating to PID 1", "Ordinal": 0, "Sort": 8, "Values": {}},
{"Name": "Motion Profile", "Type": "MotionProfileGroup", "Description": "Group of all configs relating to software limit switches", "Ordinal": 0, "Sort": 9, "Values": {}},
{"Name": "Closed Loop", "Type": "ClosedLoopGroup", "Description": "Group of all configs relating to slot 0", "Ordinal": 0, "Sort": 10, "Values": {}},
{"Name": "Slot 0", "Type": "SlotGroup", "Description": "Group of all configs relating to slot 0", "Ordinal": 0, "Sort": 11, "Values": {}},
{"Name": "Slot 1", "Type": "SlotGroup", "Description": "Group of all configs relating to slot 1", "Ordinal": 1, "Sort": 12, "Values": {}},
{"Name": "Slot 2", "Type": "SlotGroup", "Description": "Group of all configs relating to slot 2", "Ordinal": 2, "Sort": 13, "Values": {}},
{"Name": "Slot 3", "Type": "SlotGroup", "Description": "Group of all configs relating to slot 3", "Ordinal": 3, "Sort": 14, "Values": {}},
{"Name": "Remote Sensor", "Type": "RemoteSensorGroup", "Description": "Remote Filters", "Ordinal": 0, "Sort": 15, "Values": {}},
{"Name": "Home Sensor", "Type": "HomeSensorGroup", "Description": "Group of all configs relating to software limit switches", "Ordinal": 0, "Sort": 16, "Values": {}},
{"Name": "Advanced Sensor and Meas", "Type": "AdvancedSensorMeas", "Description": "Group of configs relating to advanced sensor features and filters", "Ordinal": 0, "Sort": 17, "Values": {}},
{"Name": "Custom Params", "Type": "CustomParams", "Description": "These are arbitrary values not used by the firmware.", "Ordinal": 0, "Sort": 18, "Values": {}},
{"Name": "Integrated Sensor", "Type": "IntegratedSensor", "Description": "Configures how the integrated sensor is processed.", "Ordinal": 0, "Sort": 19, "Values": {}}
]})json";

// Unlike the other templates, this one already lists the keys inside "Values", so a document
// carries them even before an aggregate has written to it. The literals also fix the JSON kind of
// each starting value: false parses as a boolean, 0 as an integer and 0.0 as a floating-point
// number. The starting values are zero or false except "Limit Forward" and "Limit Reverse", which
// start at 1. There is no current limit entry, so "Sort" steps from 0 to 2.
constexpr std::string_view kPellanTvkTemplate = R"json({"Configs": [
{"Name": "Motor Output", "Type": "MotorOutputGroup", "Description": "Group of all configs relating to motor output", "Ordinal": 0, "Sort": 0, "Values": {"Neutral Mode": 0, "Neutral Deadband": 0.0, "Open Loop Ramp": 0, "Peak Forward Output": 0, "Peak Reverse Output": 0, "Nominal Forward Output": 0, "Nominal Reverse Output": 0}},
{"Name": "Voltage Comp", "Type": "VoltageCompGroup", "Description": "Group of all configs relating to current limit", "Ordinal": 0, "Sort": 2, "Values": {"Voltage Compensation Saturation": 0}},
{"Name": "Hardware Limit Switches", "Type": "HardLimitSwitchGroup", "Description": "Group of all configs relating to hardware limit switches", "Ordinal": 0, "Sort": 3, "Values": {"Limit Forward": 1, "Limit Reverse": 1, "Limit Forward Source": 0, "Limit Reverse Source": 0, "Limit Forward Device ID": 0, "Limit Reverse Device ID": 0}},
{"Name": "Software Limit Switches", "Type": "SoftLimitSwitchGroup", "Description": "Group of all configs relating to software limit switches", "Ordinal": 0, "Sort": 4, "Values": {"Forward Soft Limit Enable": false, "Reverse Soft Limit Enable": false, "Soft Limit Forward Value": 0.0, "Soft Limit Reverse Value": 0.0}},
{"Name": "Motion Glide", "Type": "MotionGlideGroup", "Description": "Group of all configs relating to PID 1", "Ordinal": 0, "Sort": 5, "Values": {"Cruise Velocity": 0, "Acceleration": 0}},
{"Name": "Motion Profile", "Type": "MotionProfileGroup", "Description": "Group of all configs relating to software limit switches", "Ordinal": 0, "Sort": 6, "Values": {"Base Trajectory Period Ms": 0, "Trajectory Interpolation Enable": false}},
{"Name": "Closed Loop", "Type": "ClosedLoopGroup", "Description": "Group of all configs relating to slot 0", "Ordinal": 0, "Sort": 7, "Values": {"Closed Loop Ramp": 0, "PID 0 Primary Feedback Sensor": 0, "PID 0 Primary Sensor Coefficient": 0, "PID 1 Aux Feedback Sensor": 0, "PID 1 Aux Sensor Coefficient": 0, "PID 1 Polarity": 0}},
{"Name": "Slot 0", "Type": "SlotGroup", "Description": "Group of all configs relating to slot 0", "Ordinal": 0, "Sort": 8, "Values": {"kP": 0.0, "kI": 0.0, "kD": 0.0, "kF": 0.0, "I Zone": 0.0, "Allowable Error": 0.0, "Max Integral Accum": 0.0, "Peak Output": 0.0, "Loop Period Ms": 0.0}},
{"Name": "Slot 1", "Type": "SlotGroup", "Description": "Group of all configs relating to slot 1", "Ordinal": 1, "Sort": 9, "Values": {"kP": 0.0, "kI": 0.0, "kD": 0.0, "kF": 0.0, "I Zone": 0.0, "Allowable Error": 0.0, "Max Integral Accum": 0.0, "Peak Output": 0.0, "Loop Period Ms": 0.0}},
{"Name": "Slot 2", "Type": "SlotGroup", "Description": "Group of all configs relating to slot 2", "Ordinal": 2, "Sort": 10, "Values": {"kP": 0.0, "kI": 0.0, "kD": 0.0, "kF": 0.0, "I Zone": 0.0, "Allowable Error": 0.0, "Max Integral Accum": 0.0, "Peak Output": 0.0, "Loop Period Ms": 0.0}},
{"Name": "Slot 3", "Type": "SlotGroup", "Description": "Group of all configs relating to slot 3", "Ordinal": 3, "Sort": 11, "Values": {"kP": 0.0, "kI": 0.0, "kD": 0.0, "kF": 0.0, "I Zone": 0.0, "Allowable Error": 0.0, "Max Integral Accum": 0.0, "Peak Output": 0.0, "Loop Period Ms": 0.0}},
{"Name": "Remote Sensor", "Type": "RemoteSensorGroup", "Description": "Remote Filters", "Ordinal": 0, "Sort": 12, "Values": {"Filter 0 Device ID": 0, "Filter 1 Device ID": 0, "Filter 0 Source": 0, "Filter 1 Source": 0, "Neutral If Missing Remote Sensor Dur Closed Loop": false, "Neutral If Missing Remote Limit Switch": false, "Neutral If Missing Remote Soft Limit": false, "Sum Term 0": 0, "Sum Term 1": 0, "Diff Term 0": 0, "Diff Term 1": 0}},
{"Name": "Home Sensor", "Type": "HomeSensorGroup", "Description": "Group of all configs relating to software limit switches", "Ordinal": 0, "Sort": 13, "Values": {"Clear Pos On Forward Limit": false, "Clear Pos On Reverse Limit": false, "Clear Pos On Quad Index": false}},
{"Name": "Advanced Sensor and Meas", "Type": "AdvancedSensorMeas", "Description": "Group of configs relating to advanced sensor features and filters", "Ordinal": 0, "Sort": 14, "Values": {"Velocity Period": 0, "Velocity Window": 0, "Voltage Meas Filter": 0, "Feedback Not Continuous": false, "Pulse Width Edges Per Rotation": 0, "Pulse Width Filter Window": 0}}
]})json";

// "Sort" starts at 1 here, which keeps the same relative order as a list starting at 0. The types
// IntegratedSensor, CustomParams and AdvancedSensorMeas also occur in the morvo zd template. A
// type name alone therefore does not tell which model a document belongs to, and one type and key
// may have a different conversion in each group.
constexpr std::string_view kVortiskTemplate = R"json({"Configs": [
{"Name": "Integrated Sensor", "Type": "IntegratedSensor", "Description": "Configures how the sensor is processed.", "Ordinal": 0, "Sort": 1, "Values": {}},
{"Name": "Unit Coefficient And String", "Type": "UnitCoeffGroup", "Description": "Describes the units to report in API and Self-Test.", "Ordinal": 0, "Sort": 2, "Values": {}},
{"Name": "Custom Params", "Type": "CustomParams", "Description": "These are arbitrary values not used by the firmware.", "Ordinal": 0, "Sort": 3, "Values": {}},
{"Name": "Advanced Sensor and Meas", "Type": "AdvancedSensorMeas", "Description": "Group of configs relating to advanced sensor features and filters", "Ordinal": 0, "Sort": 4, "Values": {}}
]})json";

// The IMU's one setting; without this entry its document would carry no values at all, and a
// document written back would store 0 over "Invert".
constexpr std::string_view kTirrelTemplate = R"json({"Configs": [
{"Name": "General", "Type": "ConfigGroup", "Description": "Group of all configs relating to the IMU", "Ordinal": 0, "Sort": 0, "Values": {}}
]})json";

// The types here contain spaces and equal the entry names. "Custom Params" is thus a different
// type from the "CustomParams" of the morvo zd and vortisk templates, and a lookup for one does
// not find the other. Keep the spelling when editing, because both the conversion lookup and the
// pairing of entries in ConfigsMatch compare this text exactly.
constexpr std::string_view kLumettaTemplate = R"json({"Configs": [
{"Name": "LED Control", "Type": "LED Control", "Description": "Configures how the neoPixels are processed.", "Ordinal": 0, "Sort": 1, "Values": {}},
{"Name": "Custom Params", "Type": "Custom Params", "Description": "These are arbitrary values not used by the firmware.", "Ordinal": 0, "Sort": 2, "Values": {}}
]})json";

// An empty array rather than a missing key lets callers read or append to "Configs" without a
// special case for unknown models. ConfigsMatch would reject a document that lacks the key, but
// accepts two with empty arrays as equal.
constexpr std::string_view kFallbackTemplate = R"json({"Configs": []})json";

// Keyed by family id rather than by model text, so the matching rules stay in the families table
// alone. The view refers to a string literal, which lives as long as the program, so nothing here
// owns or frees text.
struct FamilyTemplate {
    protocol::DeviceFamilyId family;
    std::string_view document;
};

// One template per family with a config model; the families table's model texts choose the family.
constexpr FamilyTemplate kTemplates[] = {
    {protocol::DeviceFamilyId::kMorvoQrk, kMorvoQrkTemplate},
    {protocol::DeviceFamilyId::kMorvoZd, kMorvoZdTemplate},
    {protocol::DeviceFamilyId::kPellanTvk, kPellanTvkTemplate},
    {protocol::DeviceFamilyId::kVortisk, kVortiskTemplate},
    {protocol::DeviceFamilyId::kTirrelImu, kTirrelTemplate},
    {protocol::DeviceFamilyId::kLumetta, kLumettaTemplate},
};

// Giving a new family a config group without adding its template stops the build, as does listing
// a family twice or adding a template for a family whose group is kNone. Without this check a
// forgotten row would show up only at run time, as a document with no entries, because TemplateOf
// falls back silently.
static_assert(protocol::EachFamilyBoundOnce(
                  kTemplates, [](const FamilyTemplate& entry) { return entry.family; },
                  [](const protocol::DeviceFamily& family) {
                      return family.configGroup != protocol::ConfigGroupKind::kNone;
                  }),
              "each family with a config group has one template, and no other family has one");

std::string_view TemplateOf(const std::string& model) {
    // The returned family carries the id, so the model text is examined once and the loop below
    // compares ids only. A text that names no family, the empty skeleton's first case, ends on the
    // next line.
    const protocol::DeviceFamily* family = protocol::FindFamilyByModel(model);
    if (family == nullptr) return kFallbackTemplate;
    for (const FamilyTemplate& entry : kTemplates) {
        if (entry.family == family->id) return entry.document;
    }
    // Reached by a family that is known but has no config group, since the check above guarantees
    // a row for the others. Such a device gets an empty list, just like an unknown one.
    return kFallbackTemplate;
}

}  // namespace

nlohmann::json ConfigTemplateForModel(const std::string& model) {
    // The view can be parsed directly without a copy into a string. Parsing keeps the order of the
    // "Configs" array, but the default json type stores object members sorted by key, so the order
    // of members within an entry is not the order written in the text.
    const std::string_view text = TemplateOf(model);
    // The texts are fixed and parse; the non-throwing parse keeps this function free of exceptions.
    auto document = nlohmann::json::parse(text, nullptr, false);
    // With exceptions turned off, a parse error comes back as a discarded value, which is not a
    // usable document. The nested braces build an object with one member, the same {"Configs": []}
    // that the fallback text gives, so callers see one shape in either case.
    if (document.is_discarded()) return nlohmann::json{{"Configs", nlohmann::json::array()}};
    return document;
}

}  // namespace zorv::aldrith::diagnostics
