#pragma once

// The configuration model's view of the encoder's unit names: the protocol layer's one table split
// into one table per code width, the lookups over such a table, and the model's own cut of a long
// name that no row has (whole UTF-8 characters, where the device keeps ASCII only).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/unit_names.h"

namespace zorv::aldrith::diagnostics::config2 {

// One row of a width's table: a unit name and its code at that width.
struct UnitNameEntry {
    std::string_view name;
    std::string_view code;
};

using UnitNameTable = std::array<UnitNameEntry, protocol::units::kUnitNameRows.size()>;

// The rows of the shared table at one width, in the shared order.
constexpr UnitNameTable MakeUnitNameTable(int width) {
    UnitNameTable table{};
    for (size_t i = 0; i < table.size(); ++i) {
        const protocol::units::UnitNameRow& row = protocol::units::kUnitNameRows[i];
        table[i] = {row.name, protocol::units::CodeOf(row, width)};
    }
    return table;
}

inline constexpr UnitNameTable kUnitNameTable8 = MakeUnitNameTable(protocol::units::kUnitCodeWidth);
inline constexpr UnitNameTable kUnitNameTable4 = MakeUnitNameTable(protocol::units::kShortUnitCodeWidth);

// The name of the first row whose code equals `code` exactly; no such row: the code itself.
std::string UnitNameTable_FindByCode(std::string_view code, const UnitNameTable& table);

// What to store for `name` at `width` through `table`: a name of at most `width` bytes unchanged;
// a longer one lower-cased and looked up by name, giving its row's code; no row: `TruncateUtf8` of
// the name as given, to `width` bytes.
std::string UnitNameTable_FindCodeByName(std::string_view name, int width, const UnitNameTable& table);

// `UnitNameTable_FindCodeByName` through the table of `width` (4 or 8); any other width gives "".
std::string UnitNameToCode(std::string_view name, int width);

// The longest well-formed UTF-8 prefix of the first min(n, length) bytes (n < 1: the empty text).
std::string TruncateUtf8(std::string_view text, int n);

// The velocity scale of a time base, its text written to `text` (other values: 1.0, text kept).
double VelocityTimeBaseText(int timeBase, std::string& text);

// Shared with the device: the same table and the same words.
using protocol::units::PackUnitCode;
using protocol::units::UnitCodeToName;
using protocol::units::UnpackUnitCode;

}  // namespace zorv::aldrith::diagnostics::config2
