#include "diagnostics/control/query.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace zorv::aldrith::diagnostics;

namespace {

TEST(UrlDecode, DecodesPlusAndPercentAndKeepsAShortPercent) {
    const struct {
        const char* in;
        std::string out;
    } cases[] = {
        {"a+b%2Fc%4", "a b/c%4"},
        {"%41%6a%6A%4a", "AjjJ"},
        {"%zz", std::string(1, '\0')},  // non-digits count as 0
        {"%4g", "@"},                    // 4 then a non-digit that adds nothing
        {"%", "%"},
        {"%2", "%2"},
        {"%FF", "\xFF"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlDecode(c.in), c.out) << c.in;
}

TEST(QueryText, IsDecodedAndLowerCasedExceptTheNewName) {
    EXPECT_EQ(QueryTextFromTarget("/?model=Morvo%20QRK&canbus=&id=3&action=blink", true),
              "model=morvo qrk&canbus=&id=3&action=blink");
    EXPECT_EQ(QueryTextFromTarget("/?Action=SetName&newname=Left+Arm&id=2", true),
              "action=setname&newname=Left Arm&id=2");
    EXPECT_EQ(QueryTextFromTarget("/?action=setname&newname=Left+Arm", true), "action=setname&newname=Left Arm");
    EXPECT_EQ(QueryTextFromTarget("/?action=setname&newname=Left+Arm", false), "action=setname&newname=left arm");
    EXPECT_EQ(QueryTextFromTarget("/x?a=B?C", true), "a=b?c");
    EXPECT_EQ(QueryTextFromTarget("/no-query", true), "");
}

TEST(ParseQuery, KeepsOnlyKeyValuePairsAndTheLastOfADuplicate) {
    const QueryMap query = ParseQuery("model=x&canbus=&id=3&bad&a=b=c&id=4&=v&k=v");
    const QueryMap expected = {{"model", "x"}, {"id", "4"}, {"", "v"}, {"k", "v"}};
    EXPECT_EQ(query, expected);
    EXPECT_TRUE(ParseQuery("").empty());
}

TEST(QueryReaders, ReadTheirTypeAndFallBackAsDocumented) {
    const QueryMap query = {{"n", "42"},    {"neg", "-7"},  {"trail", "12abc"}, {"word", "abc"},
                            {"t", "true"},  {"f", "false"}, {"one", "1"},       {"d", "2.5x"},
                            {"huge", "99999999999999999999"}};
    EXPECT_EQ(QueryGetInt(query, "n", 5), 42);
    EXPECT_EQ(QueryGetInt(query, "neg", 5), -7);
    EXPECT_EQ(QueryGetInt(query, "trail", 5), 12);
    EXPECT_EQ(QueryGetInt(query, "word", 5), 0);
    EXPECT_EQ(QueryGetInt(query, "huge", 5), 0);
    EXPECT_EQ(QueryGetInt(query, "absent", 5), 5);

    EXPECT_TRUE(QueryGetBool(query, "t", false));
    EXPECT_FALSE(QueryGetBool(query, "f", true));
    EXPECT_FALSE(QueryGetBool(query, "one", true));
    EXPECT_TRUE(QueryGetBool(query, "absent", true));

    EXPECT_DOUBLE_EQ(QueryGetDouble(query, "d", 1.0), 2.5);
    EXPECT_DOUBLE_EQ(QueryGetDouble(query, "word", 1.0), 0.0);
    EXPECT_DOUBLE_EQ(QueryGetDouble(query, "absent", 1.5), 1.5);
}

}  // namespace
