/*
 * Defines how the current limits, custom parameters and integrated-sensor settings map to JSON
 * keys and image words. Two templates build the current-limit tables, because those groups share
 * their keys and differ only in word numbers. Each Fields() returns a view of its group's constant
 * table, and a compile-time check covers all six tables.
 */
#include "diagnostics/config2/groups/morvo_zd_subgroups.h"

// Each table lists a sub-group's values in the order they are read from and written to JSON,
// with the image word each one occupies.
namespace zorv::aldrith::diagnostics::config2 {

namespace {

using C = Conversion;

// The parameters follow the order of the words in the image, not that of the rows: thresholds
// first, then limit and enable. All four are plain ints, so swapped arguments would still compile
// and move values to the wrong words.
template <class Group>
constexpr FieldTable<Group, 4> TriggeredCurrentLimitFields(int thresholdCurrentWord, int thresholdTimeWord,
                                                           int limitWord, int enableWord) {
    // The members are inherited from TriggeredCurrentLimit, so &Group::currentLimit is a pointer
    // to a member of that base, which converts to one of the derived group.
    return {{
        {"Current Limit", limitWord, C::kWholeUnsigned, &Group::currentLimit},
        {"Enable", enableWord, C::kFlag, &Group::enable},
        {"Trigger Threshold Current", thresholdCurrentWord, C::kWholeUnsigned, &Group::triggerThresholdCurrent},
        {"Trigger Threshold Time", thresholdTimeWord, C::kMilliseconds, &Group::triggerThresholdTime},
    }};
}

// Here the parameters and the rows have the same order, limit before enable.
template <class Group>
constexpr FieldTable<Group, 2> BrakeCurrentLimitFields(int limitWord, int enableWord) {
    return {{
        {"Current Limit", limitWord, C::kWholeUnsigned, &Group::currentLimit},
        {"Enable", enableWord, C::kFlag, &Group::enable},
    }};
}

// Threshold current is word 28, threshold time 29 and limit 30; the enable flag stands apart at
// 89, just before the stator words.
constexpr auto kSupplyCurrentLimitFields = TriggeredCurrentLimitFields<SupplyCurrentLimitGroup>(28, 29, 30, 89);
constexpr auto kStatorCurrentLimitFields = TriggeredCurrentLimitFields<StatorCurrentLimitGroup>(90, 91, 92, 93);
// The brake limits fill words 94 to 97 in pairs, between the stator limit and the custom
// parameters.
constexpr auto kNeutralBrakeCurrentLimitFields = BrakeCurrentLimitFields<NeutralBrakeCurrentLimitGroup>(94, 95);
constexpr auto kRegenBrakeCurrentLimitFields = BrakeCurrentLimitFields<RegenBrakeCurrentLimitGroup>(96, 97);

constexpr FieldTable<CustomParams, 2> kCustomParamsFields{{
    {"Custom Param 0", 98, C::kSigned, &CustomParams::customParam0},
    {"Custom Param 1", 99, C::kSigned, &CustomParams::customParam1},
}};

// The range comes before the strategy here, the reverse of the members' declaration order; the
// rows are what fix the JSON order and the words. The offset is a double in memory but whole
// degrees on the device, so a fraction of a degree does not survive a store and load.
constexpr FieldTable<MorvoZD_IntegratedSensor_Group, 3> kIntegratedSensorFields{{
    {"Absolute Sensor Range", 100, C::kSigned, &MorvoZD_IntegratedSensor_Group::absoluteSensorRange},
    {"Sensor Initialization Strategy", 101, C::kSigned, &MorvoZD_IntegratedSensor_Group::sensorInitializationStrategy},
    {"Sensor Offset (deg)", 102, C::kWholeSigned, &MorvoZD_IntegratedSensor_Group::sensorOffset},
}};

// A table added above is checked only once it is also listed here.
static_assert(FieldTypesMatch(kSupplyCurrentLimitFields) && FieldTypesMatch(kStatorCurrentLimitFields) &&
              FieldTypesMatch(kNeutralBrakeCurrentLimitFields) && FieldTypesMatch(kRegenBrakeCurrentLimitFields) &&
              FieldTypesMatch(kCustomParamsFields) && FieldTypesMatch(kIntegratedSensorFields),
              "every field has the type its conversion stores");

}  // namespace

// The view refers to a constant with static storage, so callers may keep it.
std::span<const FieldRow<SupplyCurrentLimitGroup>> SupplyCurrentLimitGroup::Fields() {
    return kSupplyCurrentLimitFields;
}
std::span<const FieldRow<StatorCurrentLimitGroup>> StatorCurrentLimitGroup::Fields() {
    return kStatorCurrentLimitFields;
}
std::span<const FieldRow<NeutralBrakeCurrentLimitGroup>> NeutralBrakeCurrentLimitGroup::Fields() {
    return kNeutralBrakeCurrentLimitFields;
}
std::span<const FieldRow<RegenBrakeCurrentLimitGroup>> RegenBrakeCurrentLimitGroup::Fields() {
    return kRegenBrakeCurrentLimitFields;
}
std::span<const FieldRow<CustomParams>> CustomParams::Fields() { return kCustomParamsFields; }
std::span<const FieldRow<MorvoZD_IntegratedSensor_Group>> MorvoZD_IntegratedSensor_Group::Fields() {
    return kIntegratedSensorFields;
}

}  // namespace zorv::aldrith::diagnostics::config2
