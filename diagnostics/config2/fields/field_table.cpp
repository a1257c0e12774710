/*
 * Moves one field value between JSON and double, which holds every 32-bit integer exactly and so
 * can carry all four field types.
 */
#include "diagnostics/config2/fields/field_table.h"

#include <cmath>

namespace zorv::aldrith::diagnostics::config2 {

namespace {

std::optional<double> NumberOf(const nlohmann::json& value) {
    // Unsigned comes first because is_number_integer is also true for unsigned numbers, and
    // reading one above the int64_t maximum as signed would turn it negative.
    if (value.is_number_unsigned()) return static_cast<double>(value.get<uint64_t>());
    if (value.is_number_integer()) return static_cast<double>(value.get<int64_t>());
    if (value.is_number_float()) return value.get<double>();
    return std::nullopt;
}

}  // namespace

std::optional<double> ReadFieldValue(Conversion c, const nlohmann::json& value) {
    std::optional<double> number;
    switch (FieldTypeOf(c)) {
        case FieldType::kBool:
            if (!value.is_boolean()) return std::nullopt;
            return value.get<bool>() ? 1.0 : 0.0;
        case FieldType::kI32:
        case FieldType::kU32:
            number = value.is_boolean() ? std::optional<double>(value.get<bool>() ? 1.0 : 0.0) : NumberOf(value);
            // Truncated here so that the caller receives the whole number that was checked: 3.9
            // returns 3.
            if (number) number = std::trunc(*number);
            break;
        case FieldType::kDouble:
            number = NumberOf(value);
            break;
    }
    if (!number || !Accepts(c, *number)) return std::nullopt;
    return number;
}

nlohmann::json FieldJson(FieldType type, double value) {
    switch (type) {
        // The cast selects the JSON kind; the value must already lie in the type's range, as an
        // out-of-range cast is undefined.
        case FieldType::kI32: return static_cast<int32_t>(value);
        case FieldType::kU32: return static_cast<uint32_t>(value);
        case FieldType::kBool: return value != 0.0;
        case FieldType::kDouble: break;
    }
    return value;
}

}  // namespace zorv::aldrith::diagnostics::config2
