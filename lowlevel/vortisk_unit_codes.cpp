/*
 * Settles the stored text for a unit name by taking the first of three forms that applies, from
 * the untouched name down to a plain cut.
 */
#include "lowlevel/vortisk_unit_codes.h"

#include <cstddef>

#include "protocol/unit_names.h"

namespace zorv::aldrith::sensors::lowlevel {

std::string TruncateAscii(std::string_view text, int n) {
    std::string out;
    // Testing n > 0 first keeps a negative n from turning into a huge size_t.
    for (size_t i = 0; n > 0 && i < text.size() && i < static_cast<size_t>(n); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0x80) != 0) break;
        out.push_back(text[i]);
    }
    return out;
}

std::string UnitNameToCode(std::string_view name, int width) {
    namespace units = protocol::units;
    if (!units::IsTableWidth(width)) return {};
    if (name.size() <= static_cast<size_t>(width)) return std::string(name);
    if (const units::UnitNameRow* row = units::FindUnitRowByName(name)) return std::string(units::CodeOf(*row, width));
    return TruncateAscii(name, width);
}

}  // namespace zorv::aldrith::sensors::lowlevel
