// Fuzzes URL decoding, the query text of a request target and the query map with its typed reads.
#include <cstddef>
#include <cstdint>
#include <string>

#include "diagnostics/control/query.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace diag = zorv::aldrith::diagnostics;

void Require(bool condition, const char* what) { fuzz_support::Require(condition, "query", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const std::string decoded = diag::UrlDecode(text);
    Require(decoded.size() <= text.size(), "decoding made the text longer");
    if (text.find_first_of("%+") == std::string::npos) Require(decoded == text, "plain text changed");

    for (const bool keepNameCase : {true, false}) {
        const std::string query = diag::QueryTextFromTarget(text, keepNameCase);
        if (text.find('?') == std::string::npos) Require(query.empty(), "a query without a question mark");
        const diag::QueryMap map = diag::ParseQuery(query);
        for (const auto& [key, value] : map) {
            Require(key.find_first_of("&=") == std::string::npos && value.find_first_of("&=") == std::string::npos,
                    "a key or value holds a separator");
            Require(query.find(key + "=" + value) != std::string::npos, "a pair that is not in the text");
            (void)diag::QueryGetInt(map, key, 7);
            (void)diag::QueryGetBool(map, key, true);
            (void)diag::QueryGetDouble(map, key, 0.5);
        }
        // No key holds a separator, so this one is absent.
        Require(diag::QueryGetInt(map, std::string("no&key"), 42) == 42, "an absent key lost its default");
    }
    return 0;
}
