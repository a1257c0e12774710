/*
 * Pins the edge cases of the string and copy helpers: limits, null pointers, negative counts,
 * empty input and case. Most tests are tables or short call sequences that share nothing. The
 * tokenizer takes the most care because it reports through two channels: the caller's cursor moves
 * to the current token, while the return value is where the next call should start. Its callers
 * feed that result back in as the cursor, and must look at the cursor before giving up on a null
 * result.
 */
#include "platform/string_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace su = zorv::aldrith::string_util;

TEST(SafeStrlen, CountsUpToMaxAndNeverPastIt) {
    struct Case {
        const char* text;
        int max;
        int expected;
    };
    // A zero or negative max gives 0 even for real text, and null counts as empty. With "abc", max
    // 2 stops the count at 2, while max 5 ends at the NUL with 3.
    const Case cases[] = {{"abc", 2, 2}, {"abc", 0, 0}, {"abc", -1, 0}, {"abc", 5, 3}, {nullptr, 5, 0}, {"", 5, 0}};
    for (const Case& c : cases) EXPECT_EQ(su::safe_strlen(c.text, c.max), c.expected) << (c.text ? c.text : "null");

    // An unterminated buffer is safe as long as max stays inside it.
    const char unterminated[3] = {'x', 'y', 'z'};
    EXPECT_EQ(su::safe_strlen(unterminated, 3), 3);
}

TEST(SafeStrcopy, KeepsAtMost29Characters) {
    std::string dst = "old";
    // Forty characters exceed the limit, so the result is cut to 29 without an error.
    const std::string forty(40, 'q');
    su::safe_strcopy(dst, forty.c_str());
    EXPECT_EQ(dst, std::string(29, 'q'));
    su::safe_strcopy(dst, "short");
    EXPECT_EQ(dst, "short");
    // Null empties the destination instead of leaving "short" in place.
    su::safe_strcopy(dst, nullptr);
    EXPECT_EQ(dst, "");
}

TEST(StringSplit, KeepsInnerEmptyPiecesAndDropsTrailing) {
    struct Case {
        std::string text;
        std::vector<std::string> pieces;
    };
    // Only the empty piece after the final delimiter is dropped: "," yields the one empty piece
    // before the comma, and ",x" keeps its leading empty piece. Empty text yields no pieces at
    // all.
    const Case cases[] = {
        {"a,,b,", {"a", "", "b"}},
        {"", {}},
        {",", {""}},
        {"one", {"one"}},
        {",x", {"", "x"}},
    };
    for (const Case& c : cases) {
        const auto pieces = su::string_split(c.text, ',');
        EXPECT_EQ(std::vector<std::string>(pieces.begin(), pieces.end()), c.pieces) << "text: " << c.text;
    }
}

TEST(StrtokNext, SkipsLeadingDelimitersAndReturnsNextToken) {
    // The text must be a writable array, since the comma after "ab" is overwritten with a NUL to
    // end the token in place. The whole run of commas is skipped, so the result points at "cd" and
    // not at the second comma.
    char text[] = ",,ab,,cd";
    char* cursor = text;
    char* next = su::strtok_next(&cursor, ",");
    ASSERT_NE(cursor, nullptr);
    EXPECT_STREQ(cursor, "ab");
    ASSERT_NE(next, nullptr);
    EXPECT_STREQ(next, "cd");

    cursor = next;
    EXPECT_EQ(su::strtok_next(&cursor, ","), nullptr);
    EXPECT_STREQ(cursor, "cd");  // the last token comes back through the cursor
}

TEST(StrtokNext, OnlyDelimitersOrEmptyClearsTheCursor) {
    char commas[] = ",,,";
    char* cursor = commas;
    EXPECT_EQ(su::strtok_next(&cursor, ","), nullptr);
    EXPECT_EQ(cursor, nullptr);

    char empty[] = "";
    cursor = empty;
    EXPECT_EQ(su::strtok_next(&cursor, ","), nullptr);
    EXPECT_EQ(cursor, nullptr);
}

TEST(StrtokNext, RejectsNullsAndEmptyDelimiterSetWithoutChanges) {
    char text[] = "a,b";
    char* cursor = text;
    EXPECT_EQ(su::strtok_next(nullptr, ","), nullptr);
    EXPECT_EQ(su::strtok_next(&cursor, nullptr), nullptr);
    EXPECT_EQ(su::strtok_next(&cursor, ""), nullptr);
    EXPECT_EQ(cursor, text);
    // Comparing four bytes includes the NUL, so this shows that a rejected call wrote nothing into
    // the text.
    EXPECT_EQ(std::memcmp(text, "a,b", 4), 0);
    char* nullCursor = nullptr;
    EXPECT_EQ(su::strtok_next(&nullCursor, ","), nullptr);
}

TEST(StrtokNext, WalksEveryTokenWithSeveralDelimiters) {
    char text[] = " one;two ;; three";
    std::vector<std::string> tokens;
    char* cursor = text;
    while (cursor != nullptr) {
        char* next = su::strtok_next(&cursor, " ;");
        // Store the token before testing next: "three" arrives with a null result, and breaking
        // first would lose it. The cursor test covers a rest made only of delimiters.
        if (cursor != nullptr) tokens.emplace_back(cursor);
        if (next == nullptr) break;
        cursor = next;
    }
    EXPECT_EQ(tokens, (std::vector<std::string>{"one", "two", "three"}));
}

// Text and delimiter set sit in buffers of exactly their size, so that AddressSanitizer reports any
// read or write past either terminating NUL (a NUL must never count as a delimiter).
TEST(StrtokNext, StopsAtTheNulOfTheTextAndOfTheDelimiters) {
    struct Case {
        const char* text;
        const char* cursorToken;  // the token at the cursor after the call; nullptr: cursor cleared
        const char* next;         // the text at the result; nullptr: no result
    };
    const Case cases[] = {
        {"ab,,", "ab", ""},  // a trailing run ends at the text's NUL
        {"ab,", "ab", ""},
        {",,", nullptr, nullptr},
        {"ab", "ab", nullptr},
        {",ab", "ab", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const size_t length = std::strlen(c.text) + 1;
        std::unique_ptr<char[]> text(new char[length]);
        std::memcpy(text.get(), c.text, length);
        // Exactly one delimiter and its NUL, so a scan of the set that runs on past the NUL leaves
        // the allocation.
        std::unique_ptr<char[]> delimiters(new char[2]{',', '\0'});
        char* cursor = text.get();
        char* next = su::strtok_next(&cursor, delimiters.get());
        if (c.cursorToken == nullptr) {
            EXPECT_EQ(cursor, nullptr);
        } else {
            ASSERT_NE(cursor, nullptr);
            EXPECT_STREQ(cursor, c.cursorToken);
        }
        if (c.next == nullptr) {
            EXPECT_EQ(next, nullptr);
        } else {
            ASSERT_NE(next, nullptr);
            EXPECT_STREQ(next, c.next);
            // The result may point at the NUL itself but not beyond: for "ab,," length is 5 and
            // next is at index 4.
            EXPECT_LT(next, text.get() + length);
            cursor = next;  // the empty rest ends the walk
            EXPECT_EQ(su::strtok_next(&cursor, delimiters.get()), nullptr);
            EXPECT_EQ(cursor, nullptr);
        }
    }
}

TEST(SafeMemcpy, CopiesTheSmallerCountAndRejectsNegatives) {
    uint8_t dst[10] = {};
    const uint8_t src[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(su::safe_memcpy_(dst, src, 3u, 10u), 3u);
    EXPECT_EQ(dst[2], 3);
    EXPECT_EQ(dst[3], 0);
    // A negative count on either side copies nothing; converted to an unsigned size it would
    // become a huge length.
    EXPECT_EQ(su::safe_memcpy_(dst, src, -1, 5), 0);
    EXPECT_EQ(su::safe_memcpy_(dst, src, 5, -1), 0);
    EXPECT_EQ(su::safe_memcpy_(dst, src, 10, 4), 4);
}

TEST(SafeCopyDoubles, BoundsBothForms) {
    double dst[4] = {};
    const double src[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(su::safe_copyDoubles(dst, src, 4, 6), 4);
    EXPECT_EQ(dst[3], 4.0);
    EXPECT_EQ(su::safe_copyDoubles(dst, src, -1, 2), 0);
    const std::vector<double> values{7, 8};
    // The vector form takes the source count from the vector, so two values are copied although
    // four fit. dst[2] still holds 3.0 from the first copy.
    EXPECT_EQ(su::safe_copyDoubles(dst, values, 4), 2);
    EXPECT_EQ(dst[1], 8.0);
    EXPECT_EQ(dst[2], 3.0);
    EXPECT_EQ(su::safe_copyDoubles(dst, values, -3), 0);
}

TEST(CaseFolding, LowersAndComparesWithoutCase) {
    EXPECT_EQ(su::toLower("MorvoQRK-7"), "morvoqrk-7");
    EXPECT_EQ(su::strcmp_nocase("GetVersion", "getversion"), 0);
    // A plain byte comparison would put "a" after "B", so the negative result shows that ordering,
    // too, ignores case.
    EXPECT_LT(su::strcmp_nocase("a", "B"), 0);
}
