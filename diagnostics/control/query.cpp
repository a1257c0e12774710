#include "diagnostics/control/query.h"

#include <algorithm>
#include <sstream>

#include "platform/string_util.h"

namespace zorv::aldrith::diagnostics {
namespace {

constexpr const char* kNameKey = "newname=";

// The value of one hex digit; a character that is not one counts as 0.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

template <typename T>
T QueryGet(const QueryMap& query, const std::string& key, T defaultValue, bool words) {
    const auto found = query.find(key);
    if (found == query.end()) return defaultValue;
    std::istringstream in(found->second);
    if (words) in >> std::boolalpha;
    T value{};
    if (!(in >> value)) return T{};
    return value;
}

}  // namespace

std::string UrlDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string QueryTextFromTarget(const std::string& target, bool keepNameCase) {
    const std::size_t question = target.find('?');
    if (question == std::string::npos) return std::string();
    const std::string decoded = UrlDecode(target.substr(question + 1));
    std::string text = string_util::toLower(decoded);
    if (keepNameCase) {
        const std::size_t key = decoded.find(kNameKey);
        if (key != std::string::npos) {
            const std::size_t start = key + std::string(kNameKey).size();
            const std::size_t end = std::min(decoded.find('&', start), decoded.size());
            text.replace(start, end - start, decoded, start, end - start);
        }
    }
    return text;
}

QueryMap ParseQuery(const std::string& queryText) {
    QueryMap query;
    for (const std::string& piece : string_util::string_split(queryText, '&')) {
        const auto parts = string_util::string_split(piece, '=');
        if (parts.size() == 2) query[parts[0]] = parts[1];
    }
    return query;
}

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
