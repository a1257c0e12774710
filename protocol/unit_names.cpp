/*
 * Maps unit names to codes and back by scanning kUnitNameRows, and moves the 8-byte unit text in
 * and out of two little-endian config words. It keeps no state, and both scans stop at the first
 * match.
 */
#include "protocol/unit_names.h"

#include <cstddef>

namespace zorv::aldrith::protocol::units {

namespace {

// Folds only A-Z, so the result does not depend on the locale and other bytes must match exactly.
constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

}  // namespace

const UnitNameRow* FindUnitRowByName(std::string_view name) {
    for (const UnitNameRow& row : kUnitNameRows) {
        if (EqualsIgnoringCase(row.name, name)) return &row;
    }
    return nullptr;
}

std::string UnitCodeToName(std::string_view code, int width) {
    if (!IsTableWidth(width)) return {};
    for (const UnitNameRow& row : kUnitNameRows) {
        if (CodeOf(row, width) == code) return std::string(row.name);
    }
    // A text without a row stands for itself: "volts" fits the field unchanged and reads back as
    // "volts".
    return std::string(code);
}

void PackUnitCode(std::string_view code, uint32_t& word0, uint32_t& word1) {
    word0 = UnitCodeWord(code, 0);
    word1 = UnitCodeWord(code, 1);
}

std::string UnpackUnitCode(uint32_t word0, uint32_t word1) {
    std::string out;
    for (int i = 0; i < kUnitCodeWidth; ++i) {
        const uint32_t word = i < 4 ? word0 : word1;
        // i % 4 restarts the shift for the second word: i = 5 takes bits 8-15 of word1.
        const auto byte = static_cast<char>((word >> (8 * (i % 4))) & 0xFF);
        if (byte == '\0') break;
        out.push_back(byte);
    }
    return out;
}

double TimeBaseToText(int timeBase, std::string& text) {
    if (timeBase < 0 || static_cast<size_t>(timeBase) >= kTimeBaseRows.size()) return 1.0;
    text = kTimeBaseRows[static_cast<size_t>(timeBase)].text;
    return kTimeBaseRows[static_cast<size_t>(timeBase)].scale;
}

}  // namespace zorv::aldrith::protocol::units
