#pragma once

// The encoder's feedback units. The device keeps its unit as 8 bytes of text in two 32-bit config
// words: a name that fits is stored as it is, a longer one as a short fixed code. The one table of
// names and codes lives here, in the lowest layer, so that the device layer (unit strings of the
// getters) and the configuration model (the encoder's config group) read the same rows. What the
// two do differently (how a long name that no row has is cut) each keeps on its own side.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zorv::aldrith::protocol::units {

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

// The first row whose name equals `name` without regard to ASCII letter case; null when none does.
const UnitNameRow* FindUnitRowByName(std::string_view name);

// The name of the first row whose code at `width` equals `code` exactly, else the code itself;
// the empty text for a width without a table.
std::string UnitCodeToName(std::string_view code, int width);

// The unit text as the device's two words: its first (up to) 8 bytes, zero-filled, word 0 = bytes
// 0-3 and word 1 = bytes 4-7, each little-endian (byte 0 is the low byte of word 0).
void PackUnitCode(std::string_view code, uint32_t& word0, uint32_t& word1);
// Word `index` (0 or 1) of those two.
constexpr uint32_t UnitCodeWord(std::string_view code, int index) {
    uint32_t word = 0;
    for (int i = 3; i >= 0; --i) {
        const auto at = static_cast<size_t>(4 * index + i);
        word = (word << 8) | (at < code.size() ? static_cast<uint8_t>(code[at]) : 0u);
    }
    return word;
}

// The inverse: the 8 bytes of the two words in order, up to the first zero byte.
std::string UnpackUnitCode(uint32_t word0, uint32_t word1);

// The scale of a time base, with its name written to `text`; any other value gives 1.0 and leaves
// `text` as it was.
double TimeBaseToText(int timeBase, std::string& text);

}  // namespace zorv::aldrith::protocol::units
