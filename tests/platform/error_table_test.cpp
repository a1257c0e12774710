/*
 * Compares the texts of error codes with a golden file, then checks the fallback for unlisted
 * codes and the copy into a caller's buffer. Listed codes are looked up one by one from the parsed
 * rows, so the file decides what the first test covers.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/golden_file.h"
#include "zorv_aldrith/logger.h"

namespace {

struct ExpectedTexts {
    int code;
    std::string shortText;
    std::string longText;
};

// golden/error_texts.tsv: the texts as the system prints them, byte for byte, one code a line.
std::vector<ExpectedTexts> ReadGoldenTexts() {
    std::istringstream file(zorv::aldrith::testing_support::ReadGoldenFile(ZA_ERROR_TEXTS_GOLDEN));
    std::vector<ExpectedTexts> rows;
    std::string line;
    while (std::getline(file, line)) {
        // Blank lines and lines starting with '#' carry no row.
        if (line.empty() || line.front() == '#') continue;
        const size_t first = line.find('\t');
        // A missing first tab makes second npos as well, so one check catches both missing
        // separators.
        const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        // A fatal assertion cannot be used in a function that returns a value, so a bad line is
        // reported here and then skipped.
        EXPECT_NE(second, std::string::npos) << "not three tab-separated fields: " << line;
        if (second == std::string::npos) continue;
        rows.push_back({std::stoi(line.substr(0, first)), line.substr(first + 1, second - first - 1),
                        line.substr(second + 1)});
    }
    return rows;
}

}  // namespace

TEST(ErrorTable, EveryListedCodeHasItsExactTexts) {
    const std::vector<ExpectedTexts> expected = ReadGoldenTexts();
    // Without rows the loop below would pass without checking anything.
    ASSERT_FALSE(expected.empty());
    for (const ExpectedTexts& row : expected) {
        std::string shortText, longText;
        c_Logger_Description(row.code, shortText, longText);
        EXPECT_EQ(shortText, row.shortText) << "code " << row.code;
        EXPECT_EQ(longText, row.longText) << "code " << row.code;
    }
}

TEST(ErrorTable, UnlistedCodesReadErrorCodeAndTheNumber) {
    // Covers positive, negative and the largest 32-bit int values; short and long text are the
    // same for these codes.
    for (int code : {1, 5, 10, -6, -10, -503, 2147483647}) {
        std::string shortText, longText;
        c_Logger_Description(code, shortText, longText);
        const std::string expected = "Error Code " + std::to_string(code);
        EXPECT_EQ(shortText, expected);
        EXPECT_EQ(longText, expected);
    }
}

TEST(ErrorTable, TextsKeepTheirDoubleAndTrailingBlanks) {
    std::string shortText, longText;
    c_Logger_Description(103, shortText, longText);
    EXPECT_EQ(shortText.back(), ' ');
    c_Logger_Description(-2, shortText, longText);
    EXPECT_NE(longText.find("VI.  Check"), std::string::npos);
    c_Logger_Description(-500, shortText, longText);
    EXPECT_NE(longText.find("\"variableName.wheelRadius = yourWheelRadius\""), std::string::npos);
}

TEST(ShortDescription, CutsToCapacityAndLeavesTinyBuffersAlone) {
    char buffer[16] = "untouched";
    // A capacity of 1 changes nothing, not even to write a NUL, and the buffer pointer is still
    // returned.
    EXPECT_EQ(c_Logger_GetShortDescription(-4, buffer, 1), buffer);
    EXPECT_STREQ(buffer, "untouched");
    c_Logger_GetShortDescription(-4, buffer, 0);
    EXPECT_STREQ(buffer, "untouched");
    c_Logger_GetShortDescription(-4, buffer, 4);
    EXPECT_STREQ(buffer, "TxT");
    c_Logger_GetShortDescription(-4, buffer, 2);
    EXPECT_STREQ(buffer, "T");
    // Sixteen bytes hold 15 characters and the NUL, which cuts the text within "into".
    c_Logger_GetShortDescription(-601, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Handle passed i");
}
