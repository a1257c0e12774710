#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "diagnostics/config2/device_config_image.h"
#include "diagnostics/config2/fields/field_table.h"
#include "diagnostics/config2/groups/config_group.h"
#include "diagnostics/config2/groups/group_dispatch.h"

// The magnetic encoder's configuration. Its rows (JSON key, image word, conversion) live in
// vortisk_group.cpp; every field starts at zero and the unit text empty.
namespace zorv::aldrith::diagnostics::config2 {

// How the absolute position is ranged and initialised (the device's integer codes), the sensing
// direction and the magnet offset in degrees (kept in 1/4096 of a rotation).
class Vortisk_IntegratedSensor_Group : public TableGroup<Vortisk_IntegratedSensor_Group> {
public:
    static constexpr std::string_view kType = "IntegratedSensor";
    static std::span<const FieldRow<Vortisk_IntegratedSensor_Group>> Fields();

    int32_t sensorInitializationStrategy = 0;
    int32_t absoluteSensorRange = 0;
    bool sensorDirection = false;
    double magnetOffset = 0.0;
};

// The unit the encoder reports in: its name (kept by the device as up to 8 bytes of text in words
// 9 and 10, a long table name as its code), the coefficient per unit and the velocity time base.
// The name sits beside the table, which holds only numbers.
class Vortisk_UnitCoeff_Group : public TableGroup<Vortisk_UnitCoeff_Group> {
public:
    static constexpr std::string_view kType = "UnitCoeffGroup";
    static constexpr std::string_view kUnitKey = "Unit String";
    static constexpr int kUnitWord = 9;  // and the next
    static std::span<const FieldRow<Vortisk_UnitCoeff_Group>> Fields();

    // "Unit String" (a JSON string, stored as given) first, then the table's keys.
    int FromJson(const nlohmann::json& values) override;
    int ToJson(nlohmann::json& values) const override;
    int LoadFromImage(const DeviceConfigImage& image);
    int StoreToImage(DeviceConfigImage& image) const;

    std::string unitString;
    double sensorCoefficient = 0.0;
    int32_t sensorTimeBase = 0;
};

class Vortisk_CustomParams_Group : public TableGroup<Vortisk_CustomParams_Group> {
public:
    static constexpr std::string_view kType = "CustomParams";
    static std::span<const FieldRow<Vortisk_CustomParams_Group>> Fields();

    int32_t customParam0 = 0;
    int32_t customParam1 = 0;
};

// The encoder keeps its velocity measurement period and window unsigned, unlike the controllers.
class Vortisk_AdvancedSensorMeas_Group : public TableGroup<Vortisk_AdvancedSensorMeas_Group> {
public:
    static constexpr std::string_view kType = "AdvancedSensorMeas";
    static std::span<const FieldRow<Vortisk_AdvancedSensorMeas_Group>> Fields();

    uint32_t velocityPeriod = 0;
    uint32_t velocityWindow = 0;
};

// The whole configuration of the encoder ("vortisk"): a 52-byte image with format word 1.
class VortiskGroup final : public BoundConfigGroup<VortiskGroup> {
public:
    static constexpr ImageLayout kImage = protocol::ConfigImageOf(protocol::ConfigGroupKind::kVortisk);

    template <class Self>
    static constexpr auto Bindings(Self& self) {
        return std::array{Bind(self.integratedSensor), Bind(self.unitCoeff), Bind(self.customParams),
                          Bind(self.advancedSensorMeas)};
    }

    Vortisk_IntegratedSensor_Group integratedSensor;
    Vortisk_UnitCoeff_Group unitCoeff;
    Vortisk_CustomParams_Group customParams;
    Vortisk_AdvancedSensorMeas_Group advancedSensorMeas;
};

}  // namespace zorv::aldrith::diagnostics::config2
