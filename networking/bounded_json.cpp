/*
 * Bounds the memory JSON takes, both when read and when printed. Parse goes through the text
 * twice: CostMeasure first adds up an estimated cost from parser events, and the document is built
 * only after that cost is charged to the budget. DumpWithin prints through BoundedOutput, which
 * breaks off by an exception when the text outgrows its bound.
 */
#include "networking/bounded_json.h"

#include <memory>

namespace zorv::aldrith::networking {
namespace {

using nlohmann::json;

// Reads the events of the parser without keeping any value; stops it at the first limit passed.
class CostMeasure {
public:
    explicit CostMeasure(uint64_t limitBytes) : limit_(limitBytes) {}

    bool null() { return Value(0); }
    bool boolean(bool) { return Value(0); }
    bool number_integer(json::number_integer_t) { return Value(0); }
    bool number_unsigned(json::number_unsigned_t) { return Value(0); }
    bool number_float(json::number_float_t, const json::string_t&) { return Value(0); }
    // For {"a":"bc"} the object costs 48, the key 96 + 1 and the string 48 + 32 + 2, together 227.
    bool string(json::string_t& text) { return Value(BoundedJson::kStringBytes + text.size()); }
    bool binary(json::binary_t& bytes) { return Value(bytes.size()); }
    bool start_object(std::size_t) { return Open(); }
    bool key(json::string_t& name) { return Charge(BoundedJson::kMemberBytes + name.size()); }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(); }
    bool end_array() { return Close(); }
    // Returning false ends the parse; the separate flag tells bad text from a limit passed.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        invalid_ = true;
        return false;
    }

    bool overLimit() const { return overLimit_; }
    bool invalid() const { return invalid_; }
    uint64_t cost() const { return cost_; }

private:
    bool Value(uint64_t extra) { return Charge(BoundedJson::kValueBytes + extra); }
    bool Open() {
        // The 64th open level still passes and the 65th stops the parser. Close lowers the count,
        // so siblings do not add up.
        if (++depth_ > BoundedJson::kMaxDepth) {
            overLimit_ = true;
            return false;
        }
        return Value(0);
    }
    bool Close() {
        --depth_;
        return true;
    }
    bool Charge(uint64_t bytes) {
        cost_ += bytes;
        // A cost equal to the limit is still accepted.
        if (cost_ > limit_) {
            overLimit_ = true;
            return false;
        }
        return true;
    }

    const uint64_t limit_;
    uint64_t cost_ = 0;
    std::size_t depth_ = 0;
    bool overLimit_ = false;
    bool invalid_ = false;
};

// Collects printed text and gives up, by throwing, once it would pass its bound.
class BoundedOutput : public nlohmann::detail::output_adapter_protocol<char> {
public:
    struct Full {};

    BoundedOutput(std::string& out, std::size_t maxBytes) : out_(out), max_(maxBytes) {}
    void write_character(char c) override {
        if (out_.size() >= max_) throw Full{};
        out_.push_back(c);
    }
    void write_characters(const char* s, std::size_t length) override {
        // Comparing with the room left avoids overflow in a sum, and the subtraction cannot wrap
        // because out_ starts empty and never grows past max_.
        if (length > max_ - out_.size()) throw Full{};
        out_.append(s, length);
    }

private:
    std::string& out_;
    const std::size_t max_;
};

}  // namespace

BoundedJson::Outcome BoundedJson::Measure(std::string_view text, uint64_t limitBytes, uint64_t& costBytes) {
    costBytes = 0;
    CostMeasure measure(limitBytes);
    const bool complete = json::sax_parse(text.begin(), text.end(), &measure);
    // Asked first, because a stop at a limit also makes sax_parse return false and would otherwise
    // pass for invalid text.
    if (measure.overLimit()) return Outcome::kOverLimit;
    if (!complete || measure.invalid()) return Outcome::kInvalid;
    costBytes = measure.cost();
    return Outcome::kParsed;
}

BoundedJson::Result BoundedJson::Parse(std::string_view text, BodyBudget& budget, PeerAddress peer) {
    Result result;
    const uint64_t left = budget.AvailableTo(peer);
    uint64_t cost = 0;
    result.outcome = Measure(text, left, cost);
    if (result.outcome != Outcome::kParsed) return result;
    // Another request may have taken what was left meanwhile.
    if (!budget.TryCharge(cost, result.grant, peer)) {
        result.outcome = Outcome::kOverLimit;
        return result;
    }
    // Built only once the charge is held. Should building throw, result's grant gives the charge
    // back as it is destroyed.
    result.document = json::parse(text);
    return result;
}

bool DumpWithin(const json& value, int indent, std::size_t maxBytes, std::string& out) {
    out.clear();
    try {
        nlohmann::detail::serializer<json> printer(std::make_shared<BoundedOutput>(out, maxBytes), ' ',
                                                   json::error_handler_t::replace);
        // A negative indent prints on one line; 0 or more turns on line breaks with that many
        // spaces per level.
        printer.dump(value, indent >= 0, false, indent >= 0 ? static_cast<unsigned>(indent) : 0);
        return true;
    } catch (const BoundedOutput::Full&) {
        // clear alone keeps the capacity, so the string is also asked to release the memory of the
        // partial text.
        out.clear();
        out.shrink_to_fit();
        return false;
    }
}

}  // namespace zorv::aldrith::networking
