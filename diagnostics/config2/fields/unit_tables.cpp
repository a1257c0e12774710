#include "diagnostics/config2/fields/unit_tables.h"

#include "platform/string_util.h"

namespace zorv::aldrith::diagnostics::config2 {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Each continuation byte carries this many bits of the code point, the low bits of the byte.
constexpr int kContinuationBits = 6;
constexpr uint32_t kContinuationValueMask = (1u << kContinuationBits) - 1;

// The first code point each sequence length carries (a smaller one in that length is overlong), the
// surrogates no sequence may carry, and the last code point, written as the characters they are.
constexpr char32_t kFirstTwoByteCodePoint = U'\u0080';
constexpr char32_t kFirstThreeByteCodePoint = U'\u0800';
constexpr char32_t kFirstFourByteCodePoint = U'\U00010000';
constexpr char32_t kFirstSurrogate = 0xD800;  // a surrogate is no character: no literal can name it
constexpr char32_t kLastSurrogate = 0xDFFF;
constexpr char32_t kLastCodePoint = U'\U0010FFFF';

// The length of the well-formed sequence that starts at `at`, or 0 when the bytes from there do
// not form one (a stray continuation or an invalid lead, a missing or cut-off continuation, an
// overlong form, a surrogate, a value beyond the last code point).
size_t SequenceLength(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return 1;
    size_t length = 0;
    uint32_t value = 0;
    uint32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, least = kFirstTwoByteCodePoint;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, least = kFirstThreeByteCodePoint;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, least = kFirstFourByteCodePoint;
    } else {
        return 0;
    }
    if (text.size() - at < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (!IsContinuation(byte)) return 0;
        value = (value << kContinuationBits) | (byte & kContinuationValueMask);
    }
    const bool surrogate = value >= kFirstSurrogate && value <= kLastSurrogate;
    if (value < least || surrogate || value > kLastCodePoint) return 0;
    return length;
}

}  // namespace

std::string UnitNameTable_FindByCode(std::string_view code, const UnitNameTable& table) {
    for (const UnitNameEntry& entry : table) {
        if (entry.code == code) return std::string(entry.name);
    }
    return std::string(code);
}

std::string UnitNameTable_FindCodeByName(std::string_view name, int width, const UnitNameTable& table) {
    if (width >= 0 && name.size() <= static_cast<size_t>(width)) return std::string(name);
    const std::string lower = string_util::toLower(std::string(name));
    for (const UnitNameEntry& entry : table) {
        if (entry.name == lower) return std::string(entry.code);
    }
    return TruncateUtf8(name, width);
}

std::string UnitNameToCode(std::string_view name, int width) {
    if (width == protocol::units::kUnitCodeWidth) return UnitNameTable_FindCodeByName(name, width, kUnitNameTable8);
    if (width == protocol::units::kShortUnitCodeWidth) {
        return UnitNameTable_FindCodeByName(name, width, kUnitNameTable4);
    }
    return {};
}

std::string TruncateUtf8(std::string_view text, int n) {
    if (n < 1) return {};
    const std::string_view head = text.substr(0, static_cast<size_t>(n));
    size_t kept = 0;
    while (kept < head.size()) {
        const size_t length = SequenceLength(head, kept);
        if (length == 0) break;
        kept += length;
    }
    return std::string(head.substr(0, kept));
}

double VelocityTimeBaseText(int timeBase, std::string& text) { return protocol::units::TimeBaseToText(timeBase, text); }

}  // namespace zorv::aldrith::diagnostics::config2
