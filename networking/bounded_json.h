#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "networking/body_budget.h"

namespace zorv::aldrith::networking {

// JSON text that came from the network, parsed only when its nesting and the memory its values
// will take are within bounds. A first pass reads the text without building anything; only a
// document that passes is built, and what it costs is charged to the same budget as the request
// bodies, for as long as the document is kept.
class BoundedJson {
public:
    // Deeper documents are refused: printing or comparing one recurses once per level.
    static constexpr std::size_t kMaxDepth = 64;
    // What a value costs once built, beyond the bytes of its text: the value itself with its
    // share of the container holding it, an object member's tree node, a string's own object.
    static constexpr uint64_t kValueBytes = 48;
    static constexpr uint64_t kMemberBytes = 96;
    static constexpr uint64_t kStringBytes = 32;

    enum class Outcome {
        kParsed,     // document holds the value; its cost is charged until grant ends
        kInvalid,    // not JSON
        kOverLimit,  // too deep, or more than the budget has left
    };

    struct Result {
        Outcome outcome = Outcome::kInvalid;
        nlohmann::json document;
        BodyBudget::Grant grant;
    };

    // Parses text within kMaxDepth and what budget has left for peer.
    static Result Parse(std::string_view text, BodyBudget& budget, PeerAddress peer = 0);
    // The cost the first pass finds for text: 0 with outcome kInvalid or kOverLimit when it
    // stops (at the first level beyond kMaxDepth, or once the cost passes limitBytes).
    static Outcome Measure(std::string_view text, uint64_t limitBytes, uint64_t& costBytes);
};

// Prints value as json::dump(indent) does (bytes that are not UTF-8 become U+FFFD), into at most
// maxBytes. False, with out holding nothing, when the text would be longer.
bool DumpWithin(const nlohmann::json& value, int indent, std::size_t maxBytes, std::string& out);

}  // namespace zorv::aldrith::networking
