/*
 * Follows a request target through to typed values: the text after the question mark is cut out,
 * split at its raw separators, and only then percent-decoded into a map that the typed readers
 * look names up in. The decoder and the parser are each checked by a table of cases run in one
 * loop, where a failure prints the row's input or name. The functions work on their arguments
 * alone, so no fixture is needed.
 */
#include "diagnostics/control/query.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace zorv::aldrith::diagnostics;

namespace {

// A percent sign is replaced only when two hex digits of either case follow it, so "a+b%2Fc%4"
// becomes "a b/c%4": the last escape has one digit and stays. "%FF" yields the bare byte 0xFF, so
// the result need not be valid UTF-8.
TEST(UrlDecode, DecodesPlusAndTwoHexDigitsAndKeepsEveryOtherPercentAsWritten) {
    const struct {
        const char* in;
        std::string out;
    } cases[] = {
        {"a+b%2Fc%4", "a b/c%4"},
        {"%41%6a%6A%4a", "AjjJ"},
        {"%26%3D%2B%25", "&=+%"},
        {"%2541", "%41"},    // decoded once
        {"%%41", "%A"},      // a "%" without hex digits after it, then an escape
        {"%zz", "%zz"},
        {"%4g", "%4g"},
        {"%g4", "%g4"},
        {"%00", "%00"},      // never a NUL
        {"A%00B", "A%00B"},
        {"%", "%"},
        {"%2", "%2"},
        {"%FF", "\xFF"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlDecode(c.in), c.out) << c.in;
}

// Later question marks belong to the query. A target without one and a target ending in one both
// give the empty string, so the result can't tell the two apart.
TEST(RawQueryOfTarget, IsTheEncodedTextAfterTheFirstQuestionMark) {
    EXPECT_EQ(RawQueryOfTarget("/?model=Morvo%20QRK&id=3"), "model=Morvo%20QRK&id=3");
    EXPECT_EQ(RawQueryOfTarget("/x?a=B?C"), "a=B?C");
    EXPECT_EQ(RawQueryOfTarget("/?"), "");
    EXPECT_EQ(RawQueryOfTarget("/no-query"), "");
}

// Decoding first would turn "newname=x%26action%3Dfactorydef" into a second "action" key that
// replaces "setname". A piece is kept only with exactly one raw "=" and a non-empty value, while
// an empty name is accepted.
TEST(ParseQuery, SplitsBeforeDecodingSoAnEncodedSeparatorStaysInItsValue) {
    const struct {
        const char* name;
        // A std::string rather than a C string, because one row holds a NUL byte and gives its
        // length, 15, explicitly; a C string would end at "newname=A".
        std::string raw;
        NameCase nameCase;
        QueryMap expected;
    } cases[] = {
        {"encoded & and = in a value", "action=setname&newname=x%26action%3Dfactorydef", NameCase::kKept,
         {{"action", "setname"}, {"newname", "x&action=factorydef"}}},
        {"encoded = in a value", "newname=A%3DB", NameCase::kKept, {{"newname", "A=B"}}},
        {"%00 stays as written", "newname=A%00B", NameCase::kKept, {{"newname", "A%00B"}}},
        {"malformed escapes stay as written", "newname=%zZ&id=%4&x=%", NameCase::kKept,
         {{"newname", "%zZ"}, {"id", "%4"}, {"x", "%"}}},
        {"plus is a blank, encoded plus is a plus", "newname=Left+Arm%2B1", NameCase::kKept,
         {{"newname", "Left Arm+1"}}},
        {"encoded % is decoded once", "newname=%2541", NameCase::kKept, {{"newname", "%41"}}},
        {"a GET keeps the name's case only", "Action=SetName&NewName=Left%20Arm&Model=Morvo%20QRK", NameCase::kKept,
         {{"action", "setname"}, {"newname", "Left Arm"}, {"model", "morvo qrk"}}},
        {"a POST lower-cases the name too", "Action=SetName&newname=Left%20Arm", NameCase::kLowerCased,
         {{"action", "setname"}, {"newname", "left arm"}}},
        {"encoded letters in a key spell it", "%61ction=Blink&new%4Eame=AbC", NameCase::kKept,
         {{"action", "blink"}, {"newname", "AbC"}}},
        {"encoded = or & in a key stays in it", "action%3Dfactorydef=x&x%26action=setid&newname%3D=AbC&action=blink",
         NameCase::kKept,
         {{"action=factorydef", "x"}, {"x&action", "setid"}, {"newname=", "abc"}, {"action", "blink"}}},
        {"an encoded = makes no empty value", "canbus=%3D&model=%20", NameCase::kKept,
         {{"canbus", "="}, {"model", " "}}},
        {"pieces without exactly a key and a value", "model=x&canbus=&id=3&bad&a=b=c&b==&id=4&=v&k=v&&",
         NameCase::kKept, {{"model", "x"}, {"id", "4"}, {"", "v"}, {"k", "v"}}},
        {"a raw NUL byte drops its piece", std::string("newname=A\0B&k=v", 15), NameCase::kKept, {{"k", "v"}}},
        {"a later key replaces an earlier one, encoded or not", "newname=a&NEWNAME=b&new%6Eame=C", NameCase::kKept,
         {{"newname", "C"}}},
        {"empty", "", NameCase::kKept, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseQuery(c.raw, c.nameCase), c.expected) << c.name;
}

// Here the whole text is decoded at once, so "%26" and "%3d" become a plain "&" and "=" that look
// like separators. The result can be searched but not split back into the original pairs, and
// unlike ParseQuery it lower-cases the new name too.
TEST(DecodedQueryText, IsTheWholeQueryDecodedAndLowerCased) {
    EXPECT_EQ(DecodedQueryText("Action=GetVersion&newname=Keep+Case%26X%3dY%00%zz"),
              "action=getversion&newname=keep case&x=y%00%zz");
    EXPECT_EQ(DecodedQueryText(""), "");
}

// The fallback applies to an absent name only. A name that is present with unreadable text gives
// zero or false instead.
TEST(QueryReaders, ReadTheirTypeAndFallBackAsDocumented) {
    const QueryMap query = {{"n", "42"},    {"neg", "-7"},  {"trail", "12abc"}, {"word", "abc"},
                            {"t", "true"},  {"f", "false"}, {"one", "1"},       {"d", "2.5x"},
                            {"huge", "99999999999999999999"}};
    EXPECT_EQ(QueryGetInt(query, "n", 5), 42);
    EXPECT_EQ(QueryGetInt(query, "neg", 5), -7);
    EXPECT_EQ(QueryGetInt(query, "trail", 5), 12);
    EXPECT_EQ(QueryGetInt(query, "word", 5), 0);
    // Twenty digits overflow an int, and the reader answers 0 instead of clamping or using the
    // fallback 5.
    EXPECT_EQ(QueryGetInt(query, "huge", 5), 0);
    EXPECT_EQ(QueryGetInt(query, "absent", 5), 5);

    EXPECT_TRUE(QueryGetBool(query, "t", false));
    EXPECT_FALSE(QueryGetBool(query, "f", true));
    // "1" does not count as true, and since the name is present the fallback true is not used
    // either.
    EXPECT_FALSE(QueryGetBool(query, "one", true));
    EXPECT_TRUE(QueryGetBool(query, "absent", true));

    EXPECT_DOUBLE_EQ(QueryGetDouble(query, "d", 1.0), 2.5);
    EXPECT_DOUBLE_EQ(QueryGetDouble(query, "word", 1.0), 0.0);
    EXPECT_DOUBLE_EQ(QueryGetDouble(query, "absent", 1.5), 1.5);
}

}  // namespace
