/*
 * Translates the encoder's settings between JSON and words 1 to 12 of its image. Numbers go
 * through row tables as in the other groups, but the unit name is text spanning two words, so its
 * group wraps the table routines with its own handling of that string.
 */
#include "diagnostics/config2/groups/vortisk_group.h"

#include <array>

#include "diagnostics/config2/config_result.h"
#include "diagnostics/config2/fields/unit_tables.h"
#include "diagnostics/config2/fields/utf8_text.h"
#include "diagnostics/config2/groups/group_dispatch.h"

namespace zorv::aldrith::diagnostics::config2 {

namespace {

using C = Conversion;
using Sensor = Vortisk_IntegratedSensor_Group;
using Unit = Vortisk_UnitCoeff_Group;
using Custom = Vortisk_CustomParams_Group;
using Meas = Vortisk_AdvancedSensorMeas_Group;

// Each table lists a sub-group's values in the order they are read from and written to JSON.
constexpr FieldTable<Sensor, 4> kIntegratedSensorFields{{
    {"Absolute Sensor Range", 1, C::kSigned, &Sensor::absoluteSensorRange},
    {"Sensor Initialization Strategy", 2, C::kSigned, &Sensor::sensorInitializationStrategy},
    {"Sensor Direction", 3, C::kFlag, &Sensor::sensorDirection},
    {"Magnet Offset (deg)", 4, C::kMagnetOffset, &Sensor::magnetOffset},
}};

// "Unit String" comes before these, in words 9 and 10.
constexpr FieldTable<Unit, 2> kUnitCoeffFields{{
    {"Sensor Coefficient", 11, C::kCoefficient27, &Unit::sensorCoefficient},
    {"Sensor Time Base", 12, C::kSigned, &Unit::sensorTimeBase},
}};

constexpr FieldTable<Custom, 2> kCustomParamsFields{{
    {"Custom Param 0", 7, C::kSigned, &Custom::customParam0},
    {"Custom Param 1", 8, C::kSigned, &Custom::customParam1},
}};

constexpr FieldTable<Meas, 2> kAdvancedSensorMeasFields{{
    {"Velocity Period", 5, C::kUnsigned, &Meas::velocityPeriod},
    {"Velocity Window", 6, C::kUnsigned, &Meas::velocityWindow},
}};

// The unit string has no row and so is outside this check; its four methods below handle it by
// hand.
static_assert(FieldTypesMatch(kIntegratedSensorFields) && FieldTypesMatch(kUnitCoeffFields) &&
              FieldTypesMatch(kCustomParamsFields) && FieldTypesMatch(kAdvancedSensorMeasFields),
              "every field has the type its conversion stores");

}  // namespace

std::span<const FieldRow<Sensor>> Sensor::Fields() { return kIntegratedSensorFields; }
std::span<const FieldRow<Unit>> Unit::Fields() { return kUnitCoeffFields; }
std::span<const FieldRow<Custom>> Custom::Fields() { return kCustomParamsFields; }
std::span<const FieldRow<Meas>> Meas::Fields() { return kAdvancedSensorMeasFields; }

// A missing or non-string unit is refused before anything changes. Once accepted, it is assigned
// ahead of the table's keys, so an error from ReadFields leaves the new unit in place.
int Unit::FromJson(const nlohmann::json& values) {
    if (!values.is_object()) return ZORV_DI_InvalidJson;
    const auto unit = values.find(std::string(kUnitKey));
    if (unit == values.end() || !unit->is_string()) return ZORV_DI_InvalidJson;
    unitString = unit->get<std::string>();
    return ReadFields(*this, Fields(), values);
}

int Unit::ToJson(nlohmann::json& values) const {
    // A default-constructed JSON value is null and is turned into an object here; an array, string
    // or number is refused instead of being overwritten.
    if (values.is_null()) values = nlohmann::json::object();
    if (!values.is_object()) return ZORV_DI_InvalidJson;
    values[std::string(kUnitKey)] = unitString;
    return WriteFields(*this, Fields(), values);
}

// The device's text may be anything: a code becomes its name, and bytes that are not UTF-8 become
// U+FFFD so that the document can be printed.
int Unit::LoadFromImage(const DeviceConfigImage& image) {
    const std::string text = UnpackUnitCode(ReadWord(image, kUnitWord), ReadWord(image, kUnitWord + 1));
    // The name lookup runs first, on the device's raw bytes. The replacement can lengthen the
    // text, as U+FFFD takes three bytes in UTF-8, and the bytes it replaces are not kept for a
    // later store.
    unitString = ReplaceInvalidUtf8(UnitCodeToName(text, protocol::units::kUnitCodeWidth));
    LoadFields(*this, Fields(), image, 0);
    return ZORV_DI_OKAY;
}

// The table covers words 11 and 12 and the text words 9 and 10, so neither write disturbs the
// other. The name is turned back into its code before packing, the reverse of the load.
int Unit::StoreToImage(DeviceConfigImage& image) const {
    StoreFields(*this, Fields(), image, 0);
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    PackUnitCode(UnitNameToCode(unitString, protocol::units::kUnitCodeWidth), word0, word1);
    WriteWord(image, kUnitWord, word0);
    WriteWord(image, kUnitWord + 1, word1);
    return ZORV_DI_OKAY;
}

}  // namespace zorv::aldrith::diagnostics::config2
