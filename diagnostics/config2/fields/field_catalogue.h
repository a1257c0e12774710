#pragma once

#include <string_view>
#include <vector>

#include "diagnostics/config2/fields/field_conversion.h"

namespace zorv::aldrith::diagnostics::config2 {

// Every conversion the value `key` of a "Values" object in an entry of type `type` has in some
// sub-group with a field table, once each. A (type, key) can have several: the motor controllers
// keep "AdvancedSensorMeas" velocities signed, the encoder unsigned. Empty for a value no table
// knows.
std::vector<Conversion> FieldConversions(std::string_view type, std::string_view key);

}  // namespace zorv::aldrith::diagnostics::config2
