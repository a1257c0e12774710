// The encoder's unit-name table, the packing of unit text into the device's two words and the
// velocity time bases.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "protocol/unit_names.h"

namespace {

namespace units = zorv::aldrith::protocol::units;

// The second argument selects the width of code to look up, 8 or 4. Text that matches no code of
// that width is returned unchanged, but a width of 5 gives an empty string instead of the input.
TEST(UnitCodeToName, CodesOfTheOtherWidthOrNoCodeComeBackAsGiven) {
    EXPECT_EQ(units::UnitCodeToName("______04", 8), "deg");
    EXPECT_EQ(units::UnitCodeToName("deg", 8), "deg");
    EXPECT_EQ(units::UnitCodeToName("__04", 8), "__04");
    EXPECT_EQ(units::UnitCodeToName("______04", 4), "______04");
    EXPECT_EQ(units::UnitCodeToName("______04", 5), "");
    EXPECT_EQ(units::UnitCodeToName("______0", 8), "______0") << "codes compare whole";
}

TEST(FindUnitRowByName, ComparesWithoutLetterCaseAndFindsTheFirstRow) {
    // ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(units::FindUnitRowByName("Centimeters"), nullptr);
    EXPECT_EQ(units::FindUnitRowByName("Centimeters")->code8, "______17");
    EXPECT_EQ(units::FindUnitRowByName("DEG")->code4, "__04");
    EXPECT_EQ(units::FindUnitRowByName("kilometers"), nullptr);
    // Comparing the address pins "meter" to row 17 of the table, so inserting a row ahead of it
    // breaks this line.
    EXPECT_EQ(units::FindUnitRowByName("meter"), &units::kUnitNameRows[17]) << "the whole name, not a prefix";
    EXPECT_EQ(units::FindUnitRowByName(""), nullptr);
}

TEST(PackUnitCode, WordsAreLittleEndianAndTheTextRoundTrips) {
    struct Case {
        const char* text;
        uint32_t word0;
        uint32_t word1;
        const char* unpacked;
    };
    // The first character goes into the lowest byte: "deg" is 0x64, 0x65, 0x67, hence 0x00676564.
    // Shorter text is padded with zero bytes.
    const Case cases[] = {
        {"deg", 0x00676564, 0x00000000, "deg"},
        {"degrees", 0x72676564, 0x00736565, "degrees"},
        {"______03", 0x5F5F5F5F, 0x33305F5F, "______03"},
        {"centimeters", 0x746E6563, 0x74656D69, "centimet"},  // only the first 8 bytes travel
        {"", 0, 0, ""},
    };
    for (const Case& c : cases) {
        // Both words start non-zero so that the empty text passes only if PackUnitCode writes the
        // zeros itself.
        uint32_t w0 = 1;
        uint32_t w1 = 1;
        units::PackUnitCode(c.text, w0, w1);
        EXPECT_EQ(w0, c.word0) << c.text;
        EXPECT_EQ(w1, c.word1) << c.text;
        EXPECT_EQ(units::UnpackUnitCode(w0, w1), c.unpacked) << c.text;
    }
    // The second word is "bbbb" and must be ignored, since a zero byte already follows the "a".
    EXPECT_EQ(units::UnpackUnitCode(0x00000061, 0x62626262), "a") << "the text ends at the first zero byte";
}

// The scales convert from a count per 100 ms: ten such periods make a second and 600 make a
// minute.
TEST(TimeBaseToText, ThreeBasesAndTheirScales) {
    struct Case {
        int timeBase;
        double scale;
        const char* text;
    };
    const Case cases[] = {{0, 1.0, "per 100ms"}, {1, 10.0, "per sec"}, {2, 600.0, "per min"},
                          {3, 1.0, "untouched"}, {-1, 1.0, "untouched"}};
    for (const Case& c : cases) {
        // An unknown time base must return 1.0 and leave the caller's text alone, which this
        // starting value makes visible.
        std::string text = "untouched";
        EXPECT_EQ(units::TimeBaseToText(c.timeBase, text), c.scale) << c.timeBase;
        EXPECT_EQ(text, c.text) << c.timeBase;
    }
}

}  // namespace
