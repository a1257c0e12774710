/*
 * Turns the raw query of a request into a map of decoded keys and values and reads typed values
 * from it. Splitting comes before decoding, and the typed readers share one template that settles
 * what absent and unreadable values give. Nothing is kept between calls.
 */
#include "diagnostics/control/query.h"

#include <sstream>

#include "platform/string_util.h"

namespace zorv::aldrith::diagnostics {
namespace {

// Compared with a key that is already decoded and lower-cased, so it must itself stay lower-case.
constexpr const char* kNameKey = "newname";

// The value of a hex digit, or -1 for a character that is not one.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The byte that the two characters after the "%" at position i spell, or -1 when they are not two
// hex digits.
int EscapedByte(const std::string& text, std::size_t i) {
    // Both digits must lie inside the text: in "a%4" the index i + 2 equals the size, so the "%"
    // is kept as written.
    if (i + 2 >= text.size()) return -1;
    const int high = HexValue(text[i + 1]);
    const int low = HexValue(text[i + 2]);
    // For "%2F" this is 2 * 16 + 15 = 47, the code of "/".
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

template <typename T>
T QueryGet(const QueryMap& query, const std::string& key, T defaultValue, bool words) {
    const auto found = query.find(key);
    if (found == query.end()) return defaultValue;
    std::istringstream in(found->second);
    if (words) in >> std::boolalpha;
    T value{};
    // Returns T{} and not value, because a failed read can leave something else there:
    // "99999999999" read as int stores the largest int, yet the caller gets 0.
    if (!(in >> value)) return T{};
    return value;
}

}  // namespace

std::string UrlDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Decoded output is not scanned again, so "%2541" becomes "%41" and not "A".
        const int escaped = c == '%' ? EscapedByte(text, i) : -1;
        if (c == '+') {
            out.push_back(' ');
        } else if (escaped > 0) {  // "%00" is no escape: a name or a path must not end early at a NUL
            out.push_back(static_cast<char>(escaped));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string RawQueryOfTarget(const std::string& target) {
    const std::size_t question = target.find('?');
    return question == std::string::npos ? std::string() : target.substr(question + 1);
}

QueryMap ParseQuery(const std::string& rawQuery, NameCase nameCase) {
    QueryMap query;
    for (const std::string& piece : string_util::string_split(rawQuery, '&')) {
        const auto parts = string_util::string_split(piece, '=');
        if (parts.size() != 2 || parts[1].empty() || piece.find('\0') != std::string::npos) continue;
        const std::string key = string_util::toLower(UrlDecode(parts[0]));
        const std::string value = UrlDecode(parts[1]);
        // Lower-casing follows decoding, so a capital written as an escape is lowered too: "%41"
        // ends up as "a".
        query[key] = nameCase == NameCase::kKept && key == kNameKey ? value : string_util::toLower(value);
    }
    return query;
}

std::string DecodedQueryText(const std::string& rawQuery) { return string_util::toLower(UrlDecode(rawQuery)); }

int QueryGetInt(const QueryMap& query, const std::string& key, int defaultValue) {
    return QueryGet<int>(query, key, defaultValue, false);
}

bool QueryGetBool(const QueryMap& query, const std::string& key, bool defaultValue) {
    return QueryGet<bool>(query, key, defaultValue, true);
}

double QueryGetDouble(const QueryMap& query, const std::string& key, double defaultValue) {
    return QueryGet<double>(query, key, defaultValue, false);
}

}  // namespace zorv::aldrith::diagnostics
