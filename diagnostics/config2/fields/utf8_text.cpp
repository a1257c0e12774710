#include "diagnostics/config2/fields/utf8_text.h"

#include <cstdint>

namespace zorv::aldrith::diagnostics::config2 {

namespace {

struct LeadByte {
    int length;          // bytes of the whole sequence; 0 for a byte that cannot start one
    uint8_t secondLow;   // the range the second byte must fall in (it excludes overlong forms,
    uint8_t secondHigh;  // surrogates and values above U+10FFFF)
};

LeadByte Lead(uint8_t b) {
    if (b < 0x80) return {1, 0, 0};
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
    return {0, 0, 0};
}

}  // namespace

std::string ReplaceInvalidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const LeadByte lead = Lead(static_cast<uint8_t>(text[i]));
        // How many bytes from i form a valid start of the sequence.
        size_t valid = lead.length == 0 ? 0 : 1;
        while (valid > 0 && valid < static_cast<size_t>(lead.length) && i + valid < text.size()) {
            const auto b = static_cast<uint8_t>(text[i + valid]);
            const uint8_t low = valid == 1 ? lead.secondLow : 0x80;
            const uint8_t high = valid == 1 ? lead.secondHigh : 0xBF;
            if (b < low || b > high) break;
            ++valid;
        }
        if (lead.length != 0 && valid == static_cast<size_t>(lead.length)) {
            out.append(text.substr(i, valid));
            i += valid;
        } else {
            out.append(kReplacementCharacter);
            i += valid == 0 ? 1 : valid;
        }
    }
    return out;
}

}  // namespace zorv::aldrith::diagnostics::config2
