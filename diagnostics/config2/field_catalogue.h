#pragma once

#include <optional>
#include <string_view>

#include "diagnostics/config2/field_conversion.h"

namespace zorv::aldrith::diagnostics::config2 {

// The conversion of the value `key` of a "Values" object in an entry of type `type`, for every
// sub-group that has a field table; nothing for a value no table knows.
std::optional<Conversion> FieldConversion(std::string_view type, std::string_view key);

}  // namespace zorv::aldrith::diagnostics::config2
