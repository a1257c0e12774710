/*
 * Finds the conversion of a JSON value from its entry type and key, by scanning a constant table
 * that pairs each sub-group's type name with a pointer to its static lookup. The first sub-group
 * of that type that knows the key decides.
 */
#include "diagnostics/config2/field_catalogue.h"

#include <array>

#include "diagnostics/config2/motor_controller_subgroups.h"

namespace zorv::aldrith::diagnostics::config2 {

namespace {

struct CatalogueEntry {
    std::string_view type;
    std::optional<Conversion> (*conversionOf)(std::string_view key);
};

template <class Group>
constexpr CatalogueEntry EntryOf() {
    return {Group::kType, &Group::ConversionOf};
}

// Every sub-group with a field table; a type served by several sub-groups may appear once per group.
constexpr std::array kCatalogue{
    EntryOf<MotorOutputGroup>(),     EntryOf<CurrentLimitGroup>(),  EntryOf<VoltageCompGroup>(),
    EntryOf<HardLimitSwitchGroup>(), EntryOf<SoftLimitSwitchGroup>(), EntryOf<MotionGlideGroup>(),
    EntryOf<MotionProfileGroup>(),   EntryOf<ClosedLoopGroup>(),    EntryOf<SlotGroup>(),
    EntryOf<RemoteSensorGroup>(),    EntryOf<HomeSensorGroup>(),    EntryOf<AdvancedSensorMeas>(),
};

}  // namespace

std::optional<Conversion> FieldConversion(std::string_view type, std::string_view key) {
    for (const auto& entry : kCatalogue) {
        if (entry.type != type) continue;
        // A miss does not end the scan, because a later sub-group may have the same type and know
        // the key.
        if (const auto conversion = entry.conversionOf(key)) return conversion;
    }
    return std::nullopt;
}

}  // namespace zorv::aldrith::diagnostics::config2
