#pragma once

// The fault tables of the self-test reports: one row per fault that is active now or was latched
// since the last clear, its label followed by the two bits as 0 or 1.

#include <cstdint>
#include <ostream>
#include <span>
#include <string_view>

namespace zorv::aldrith::diagnostics::selftest {

// A fault by its bit in a device's "now" and "sticky" fault fields.
struct FaultBitRow {
    std::string_view label;
    int bit;
};

// label, the now bit, eight blanks, the sticky bit, line end.
inline void WriteFaultRow(std::ostream& report, std::string_view label, bool now, bool sticky) {
    report << label << (now ? 1 : 0) << "        " << (sticky ? 1 : 0) << '\n';
}

// Every row whose bit is set in either field, in table order. Returns the bits of the rows shown.
inline uint32_t WriteFaultRows(std::ostream& report, std::span<const FaultBitRow> rows, uint32_t now,
                               uint32_t sticky) {
    uint32_t shown = 0;
    for (const FaultBitRow& row : rows) {
        const uint32_t mask = uint32_t{1} << row.bit;
        if (((now | sticky) & mask) == 0) continue;
        WriteFaultRow(report, row.label, (now & mask) != 0, (sticky & mask) != 0);
        shown |= mask;
    }
    return shown;
}

// The note of a feature the device's firmware is too old to report.
inline constexpr std::string_view kFirmwareTooOldForFeature = "Firmware < 20.1.0.0, too old for feature";
inline constexpr std::string_view kFirmwareMustBeUpdated = "FIRMWARE MUST BE UPDATED!";

}  // namespace zorv::aldrith::diagnostics::selftest
