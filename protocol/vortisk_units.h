#pragma once

// The encoder's feedback units. The device keeps its unit as 8 bytes of text in two 32-bit config
// words: a name that fits is stored as it is, a longer one as a short fixed code. These tables map
// names and codes both ways; the device layer (unit strings of the getters) and the configuration
// model (the encoder's config group) read the same rows. Header-only and constant, so every layer
// and the simulated encoder share one copy without a link dependency.

#include <array>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

namespace zorv::aldrith::protocol::vortisk {

// One unit name with its code in each of the two code widths.
struct UnitNameRow {
    std::string_view name;
    std::string_view code8;
    std::string_view code4;
};

inline constexpr std::array<UnitNameRow, 19> kUnitNameRows{{
    {"legacy", "______01", "__01"},      {"rotation", "______02", "__02"},    {"rotations", "______03", "__03"},
    {"deg", "______04", "__04"},         {"degree", "______05", "__05"},      {"degrees", "______06", "__06"},
    {"radian", "______07", "__07"},      {"rad", "______08", "__08"},         {"radians", "______09", "__09"},
    {"inch", "______10", "__10"},        {"inches", "______11", "__11"},      {"feet", "______12", "__12"},
    {"ft", "______13", "__13"},          {"yard", "______14", "__14"},        {"yards", "______15", "__15"},
    {"centimeter", "______16", "__16"},  {"centimeters", "______17", "__17"}, {"meter", "______18", "__18"},
    {"meters", "______19", "__19"},
}};

// The widths a unit code comes in: the device's 8-byte field and the short form.
inline constexpr int kUnitCodeWidth = 8;
inline constexpr int kShortUnitCodeWidth = 4;

// A velocity time base: the device reports velocity per 100 ms; `scale` turns that into this base.
struct TimeBaseRow {
    std::string_view text;
    double scale;
};

// Indexed by the time-base value the device stores (its parameter takes 0, 1 or 2).
inline constexpr std::array<TimeBaseRow, 3> kTimeBaseRows{{{"per 100ms", 1.0}, {"per sec", 10.0}, {"per min", 600.0}}};

// The code of a row at a width; empty for a width without a table.
constexpr std::string_view CodeOf(const UnitNameRow& row, int width) {
    return width == kUnitCodeWidth ? row.code8 : width == kShortUnitCodeWidth ? row.code4 : std::string_view{};
}

constexpr bool IsTableWidth(int width) { return width == kUnitCodeWidth || width == kShortUnitCodeWidth; }

// The first min(n, length) characters, ending early before the first byte with its high bit set;
// n < 1 gives the empty text.
inline std::string TruncateAscii(std::string_view text, int n) {
    std::string out;
    for (size_t i = 0; n > 0 && i < text.size() && i < static_cast<size_t>(n); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0x80) != 0) break;
        out.push_back(text[i]);
    }
    return out;
}

// The name of the first row whose code at `width` equals `code` exactly, else the code itself;
// the empty text for a width without a table.
inline std::string UnitCodeToName(std::string_view code, int width) {
    if (!IsTableWidth(width)) return {};
    for (const UnitNameRow& row : kUnitNameRows) {
        if (CodeOf(row, width) == code) return std::string(row.name);
    }
    return std::string(code);
}

// What to store for a unit name at `width`: a name that fits unchanged; a longer one as the code of
// its row (compared without letter case), else its first `width` ASCII characters. The empty text
// for a width without a table.
inline std::string UnitNameToCode(std::string_view name, int width) {
    if (!IsTableWidth(width)) return {};
    if (name.size() <= static_cast<size_t>(width)) return std::string(name);
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const UnitNameRow& row : kUnitNameRows) {
        if (row.name == lower) return std::string(CodeOf(row, width));
    }
    return TruncateAscii(name, width);
}

// The unit text as the device's two words: its first (up to) 8 bytes, zero-filled, word 0 = bytes
// 0-3 and word 1 = bytes 4-7, each little-endian (byte 0 is the low byte of word 0).
inline void PackUnitCode(std::string_view code, uint32_t& word0, uint32_t& word1) {
    uint8_t bytes[kUnitCodeWidth] = {};
    for (size_t i = 0; i < code.size() && i < sizeof bytes; ++i) bytes[i] = static_cast<uint8_t>(code[i]);
    word0 = word1 = 0;
    for (int i = 3; i >= 0; --i) {
        word0 = (word0 << 8) | bytes[i];
        word1 = (word1 << 8) | bytes[4 + i];
    }
}

// The inverse: the 8 bytes of the two words in order, up to the first zero byte.
inline std::string UnpackUnitCode(uint32_t word0, uint32_t word1) {
    std::string out;
    for (int i = 0; i < kUnitCodeWidth; ++i) {
        const uint32_t word = i < 4 ? word0 : word1;
        const auto byte = static_cast<char>((word >> (8 * (i % 4))) & 0xFF);
        if (byte == '\0') break;
        out.push_back(byte);
    }
    return out;
}

// The scale of a time base, with its name written to `text`; any other value gives 1.0 and leaves
// `text` as it was.
inline double TimeBaseToText(int timeBase, std::string& text) {
    if (timeBase < 0 || static_cast<size_t>(timeBase) >= kTimeBaseRows.size()) return 1.0;
    text = kTimeBaseRows[static_cast<size_t>(timeBase)].text;
    return kTimeBaseRows[static_cast<size_t>(timeBase)].scale;
}

}  // namespace zorv::aldrith::protocol::vortisk
