// JSON from the network is built only within its nesting and memory bounds, and printed only
// within a length bound.
#include "networking/bounded_json.h"

#include <gtest/gtest.h>

#include <string>

using nlohmann::json;
using zorv::aldrith::networking::BodyBudget;
using zorv::aldrith::networking::BoundedJson;
using zorv::aldrith::networking::DumpWithin;
using Outcome = BoundedJson::Outcome;

namespace {

std::string Nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// levels objects, each the one member "a" of the one outside it, around inner.
std::string Members(std::size_t levels, const std::string& inner) {
    // The nesting of the whole is levels plus that of inner: Members(2, "[]") gives
    // {"a":{"a":[]}}, three levels deep.
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) text += "{\"a\":";
    return text + inner + std::string(levels, '}');
}

std::string ArrayOf(std::size_t elements) {
    std::string text = "[";
    for (std::size_t i = 0; i < elements; ++i) text += i == 0 ? "0" : ",0";
    return text + "]";
}

TEST(BoundedJson, DocumentsWithinTheBoundsAreBuiltAndTheirCostHeldUntilTheGrantEnds) {
    BodyBudget budget(1024 * 1024);
    const std::string text = R"({"Configs": [{"Name": "Unit", "Values": [1, 2.5, true, null, "degrees"]}]})";
    {
        // The result owns the charge for its document, so the inner scope is what ends it: the
        // budget must be back at 0 once the result is destroyed.
        BoundedJson::Result result = BoundedJson::Parse(text, budget);
        ASSERT_EQ(result.outcome, Outcome::kParsed);
        EXPECT_EQ(result.document, json::parse(text));
        EXPECT_GT(budget.InUse(), text.size()) << "the built values cost more than their text";
    }
    EXPECT_EQ(budget.InUse(), 0u);
}

TEST(BoundedJson, NestingIsRefusedOneLevelBeyondTheLimitWhateverItsLength) {
    // Large next to texts of at most 200,000 bytes, so that the refusals below come from the depth
    // and not from the memory.
    BodyBudget budget(64 * 1024 * 1024);
    const struct {
        std::string text;
        Outcome outcome;
    } cases[] = {
        {Nested(BoundedJson::kMaxDepth), Outcome::kParsed},
        {Nested(BoundedJson::kMaxDepth + 1), Outcome::kOverLimit},
        {std::string(100'000, '['), Outcome::kOverLimit},  // refused before the missing ends matter
        {Nested(100'000), Outcome::kOverLimit},
        {Members(40, Nested(24)), Outcome::kParsed},
        {Members(40, Nested(25)), Outcome::kOverLimit},
        {"[1, 2", Outcome::kInvalid},
        {"{\"a\": }", Outcome::kInvalid},
        {"[] trailing", Outcome::kInvalid},
        {"", Outcome::kInvalid},
    };
    // Objects and arrays share one count of levels: 40 members around 24 arrays make 64 and are
    // parsed, while 40 around 25 make 65 and are refused.
    for (const auto& c : cases) {
        // Cut to 40 characters, since some of these texts run to 100,000 and more.
        SCOPED_TRACE(c.text.substr(0, 40));
        const BoundedJson::Result result = BoundedJson::Parse(c.text, budget);
        EXPECT_EQ(result.outcome, c.outcome);
        if (c.outcome != Outcome::kParsed) {
            EXPECT_TRUE(result.document.is_null()) << "nothing is built for a refused text";
            // Checked while the result still exists, so a refused text must have given its charge
            // back by the time Parse returns.
            EXPECT_EQ(budget.InUse(), 0u);
        }
    }
}

TEST(BoundedJson, ElementsAreChargedToWhatTheBudgetHasLeft) {
    constexpr std::size_t kElements = 10'000;
    const std::string text = ArrayOf(kElements);
    uint64_t cost = 0;
    // With no effective limit, Measure yields the full cost of the text, which then sizes the
    // budgets below to the byte.
    ASSERT_EQ(BoundedJson::Measure(text, UINT64_MAX, cost), Outcome::kParsed);
    EXPECT_GE(cost, kElements * BoundedJson::kValueBytes);

    // Fits exactly; one byte less does not; what other bodies hold counts against it.
    BodyBudget exact(cost);
    // The result is a temporary, so its charge ends with this statement.
    EXPECT_EQ(BoundedJson::Parse(text, exact).outcome, Outcome::kParsed);
    BodyBudget short_(cost - 1);
    EXPECT_EQ(BoundedJson::Parse(text, short_).outcome, Outcome::kOverLimit);
    BodyBudget shared(cost + 100);
    BodyBudget::Grant body;
    ASSERT_TRUE(shared.TryCharge(200, body));
    // 200 of cost + 100 are taken, which leaves cost - 100: too little, though the budget as a
    // whole would do. The other holder's 200 must survive the refusal.
    EXPECT_EQ(BoundedJson::Parse(text, shared).outcome, Outcome::kOverLimit);
    EXPECT_EQ(shared.InUse(), 200u);

    // Long strings and keys count by their length.
    const std::string longString = "[\"" + std::string(100'000, 'x') + "\"]";
    // So few values cannot account for a cost this high by their number; the characters have to be
    // charged too.
    ASSERT_EQ(BoundedJson::Measure(longString, UINT64_MAX, cost), Outcome::kParsed);
    EXPECT_GE(cost, 100'000u);
    const std::string longKey = "{\"" + std::string(100'000, 'k') + "\": 1}";
    ASSERT_EQ(BoundedJson::Measure(longKey, UINT64_MAX, cost), Outcome::kParsed);
    EXPECT_GE(cost, 100'000u);
}

TEST(DumpWithin, PrintsLikeDumpUpToItsBoundAndNothingBeyond) {
    const json value = {{"b", {1, 2, {{"c", "text"}}}}, {"a", std::string("\xff bad utf-8")}};
    // The replace handler is needed because dump throws on invalid UTF-8 by default. It prints the
    // one byte \xff as a three-byte replacement character, so the bound is taken from the printed
    // text and not from the stored strings.
    const std::string expected = value.dump(4, ' ', false, json::error_handler_t::replace);
    std::string out = "previous";
    // A bound equal to the length is enough, and the earlier content of out is replaced, not
    // appended to.
    ASSERT_TRUE(DumpWithin(value, 4, expected.size(), out));
    EXPECT_EQ(out, expected);
    EXPECT_FALSE(DumpWithin(value, 4, expected.size() - 1, out));
    EXPECT_TRUE(out.empty());

    // A large value stops at the bound instead of growing a text of its full size.
    const json big(std::vector<int>(1'000'000, 7));
    // At indent 4 an element takes about 7 characters (line break, four blanks, digit, comma), so
    // the full text would be near 7 million against a bound of 4096.
    EXPECT_FALSE(DumpWithin(big, 4, 4096, out));
    EXPECT_TRUE(out.empty());
}

}  // namespace
