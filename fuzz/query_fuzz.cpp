// Fuzzes URL decoding, the splitting and decoding of a request's query and the typed reads.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "diagnostics/control/query.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace diag = zorv::aldrith::diagnostics;

void Require(bool condition, const char* what) { fuzz_support::Require(condition, "query", what); }

bool HoldsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Every byte but letters and digits as an escape, as a careful client writes a key or a value.
std::string Encode(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            out.push_back(c);
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned char>(c));
            out += escape;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const std::string decoded = diag::UrlDecode(text);
    Require(decoded.size() <= text.size(), "decoding made the text longer");
    if (text.find_first_of("%+") == std::string::npos) Require(decoded == text, "plain text changed");
    if (!HoldsNul(text)) Require(!HoldsNul(decoded), "an escape decoded to a NUL");

    // Any name without a NUL, written encoded, is read as exactly that name and as no other key.
    std::string name = text;
    std::erase(name, '\0');
    if (!name.empty()) {
        const diag::QueryMap named = diag::ParseQuery("newname=" + Encode(name), diag::NameCase::kKept);
        Require(named == diag::QueryMap{{"newname", name}}, "an encoded name read back otherwise");
    }

    const std::string raw = diag::RawQueryOfTarget(text);
    if (text.find('?') == std::string::npos) Require(raw.empty(), "a query without a question mark");
    Require(text.ends_with(raw), "the raw query is not the end of the target");

    const diag::QueryMap kept = diag::ParseQuery(raw, diag::NameCase::kKept);
    const diag::QueryMap lowered = diag::ParseQuery(raw, diag::NameCase::kLowerCased);
    Require(kept.size() == lowered.size(), "the name's case changed which keys there are");
    std::string reencoded;
    for (const auto& [key, value] : kept) {
        Require(!HoldsNul(key) && !HoldsNul(value), "a key or value holds a NUL");
        Require(!value.empty(), "an empty value");
        const auto other = lowered.find(key);
        Require(other != lowered.end(), "a key only one case keeps");
        Require(other->second == (key == "newname" ? Lower(value) : value), "the case differs beyond the name");
        reencoded += (reencoded.empty() ? "" : "&") + Encode(key) + "=" + Encode(value);
        (void)diag::QueryGetInt(kept, key, 7);
        (void)diag::QueryGetBool(kept, key, true);
        (void)diag::QueryGetDouble(kept, key, 0.5);
    }
    // Whatever a key or value holds ("&", "=", "%", "+"), written encoded it reads back as itself
    // and as nothing else.
    Require(diag::ParseQuery(reencoded, diag::NameCase::kKept) == kept, "an encoded query read back otherwise");
    return 0;
}
