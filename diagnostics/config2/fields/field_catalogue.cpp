#include "diagnostics/config2/fields/field_catalogue.h"

#include <algorithm>
#include <array>
#include <optional>

#include "diagnostics/config2/groups/lumetta_group.h"
#include "diagnostics/config2/groups/morvo_zd_subgroups.h"
#include "diagnostics/config2/groups/motor_controller_subgroups.h"
#include "diagnostics/config2/groups/tirrel_imu_group.h"
#include "diagnostics/config2/groups/vortisk_group.h"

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

// Every sub-group with a field table; a type served by several sub-groups appears once per group.
// The brake current limits are listed although no aggregate holds them, so their documents
// compare like any other.
constexpr std::array kCatalogue{
    // Motor controllers.
    EntryOf<MotorOutputGroup>(), EntryOf<CurrentLimitGroup>(), EntryOf<VoltageCompGroup>(),
    EntryOf<HardLimitSwitchGroup>(), EntryOf<SoftLimitSwitchGroup>(), EntryOf<MotionGlideGroup>(),
    EntryOf<MotionProfileGroup>(), EntryOf<ClosedLoopGroup>(), EntryOf<SlotGroup>(), EntryOf<RemoteSensorGroup>(),
    EntryOf<HomeSensorGroup>(), EntryOf<AdvancedSensorMeas>(),
    // The controller with an integrated sensor.
    EntryOf<SupplyCurrentLimitGroup>(), EntryOf<StatorCurrentLimitGroup>(), EntryOf<NeutralBrakeCurrentLimitGroup>(),
    EntryOf<RegenBrakeCurrentLimitGroup>(), EntryOf<CustomParams>(), EntryOf<MorvoZD_IntegratedSensor_Group>(),
    // The encoder ("Unit String" is text and needs no conversion).
    EntryOf<Vortisk_IntegratedSensor_Group>(), EntryOf<Vortisk_UnitCoeff_Group>(), EntryOf<Vortisk_CustomParams_Group>(),
    EntryOf<Vortisk_AdvancedSensorMeas_Group>(),
    // The IMU and the LED controller.
    EntryOf<TirrelGeneralGroup>(), EntryOf<Lumetta_LED_Control_Group>(), EntryOf<Lumetta_CustomParams_Group>(),
};

}  // namespace

std::vector<Conversion> FieldConversions(std::string_view type, std::string_view key) {
    std::vector<Conversion> conversions;
    for (const auto& entry : kCatalogue) {
        if (entry.type != type) continue;
        const auto conversion = entry.conversionOf(key);
        if (conversion && std::find(conversions.begin(), conversions.end(), *conversion) == conversions.end()) {
            conversions.push_back(*conversion);
        }
    }
    return conversions;
}

}  // namespace zorv::aldrith::diagnostics::config2
