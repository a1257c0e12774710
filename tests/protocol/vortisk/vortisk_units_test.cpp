// The encoder's unit-name tables and the packing of unit text into the device's two words.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "protocol/vortisk_units.h"

namespace {

namespace units = zorv::aldrith::protocol::vortisk;

// Every unit name with what each width stores for it, written out independently of the table.
struct NameCase {
    const char* name;
    const char* stored8;  // UnitNameToCode(name, 8)
    const char* code8;    // the row's 8-character code
    const char* stored4;  // UnitNameToCode(name, 4)
    const char* code4;    // the row's 4-character code
};

// A name that fits the width is stored as it is, and a longer one is replaced by its code, the row
// number padded on the left with underscores. "rotations" has nine letters, so it becomes
// "______03" even at width 8, while "degrees" has seven and becomes a code just at width 4.
// Changing a name's length or a row's place therefore changes what is stored.
constexpr NameCase kNames[] = {
    {"legacy", "legacy", "______01", "__01", "__01"},
    {"rotation", "rotation", "______02", "__02", "__02"},
    {"rotations", "______03", "______03", "__03", "__03"},
    {"deg", "deg", "______04", "deg", "__04"},
    {"degree", "degree", "______05", "__05", "__05"},
    {"degrees", "degrees", "______06", "__06", "__06"},
    {"radian", "radian", "______07", "__07", "__07"},
    {"rad", "rad", "______08", "rad", "__08"},
    {"radians", "radians", "______09", "__09", "__09"},
    {"inch", "inch", "______10", "inch", "__10"},
    {"inches", "inches", "______11", "__11", "__11"},
    {"feet", "feet", "______12", "feet", "__12"},
    {"ft", "ft", "______13", "ft", "__13"},
    {"yard", "yard", "______14", "yard", "__14"},
    {"yards", "yards", "______15", "__15", "__15"},
    {"centimeter", "______16", "______16", "__16", "__16"},
    {"centimeters", "______17", "______17", "__17", "__17"},
    {"meter", "meter", "______18", "__18", "__18"},
    {"meters", "meters", "______19", "__19", "__19"},
};

class UnitNameRows : public ::testing::TestWithParam<NameCase> {};

TEST_P(UnitNameRows, NameToCodeAndBackAtBothWidths) {
    const NameCase& c = GetParam();
    EXPECT_EQ(units::UnitNameToCode(c.name, 8), c.stored8);
    EXPECT_EQ(units::UnitNameToCode(c.name, 4), c.stored4);
    // The code must decode even where the encoder would store the plain name: "______04" gives
    // "deg" although "deg" itself is what gets stored.
    EXPECT_EQ(units::UnitCodeToName(c.code8, 8), c.name);
    EXPECT_EQ(units::UnitCodeToName(c.code4, 4), c.name);
    // What is stored reads back as the name, whichever form it took.
    EXPECT_EQ(units::UnitCodeToName(units::UnitNameToCode(c.name, 8), 8), c.name);
    // This covers the stored form in use: "degrees" goes in as "__06" and must come out as
    // "degrees", not as the code.
    EXPECT_EQ(units::UnitCodeToName(units::UnitNameToCode(c.name, 4), 4), c.name);
}

INSTANTIATE_TEST_SUITE_P(AllNineteen, UnitNameRows, ::testing::ValuesIn(kNames),
                         [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST(UnitCodeToName, CodesOfTheOtherWidthOrNoCodeComeBackAsGiven) {
    EXPECT_EQ(units::UnitCodeToName("______04", 8), "deg");
    EXPECT_EQ(units::UnitCodeToName("deg", 8), "deg");
    // A code is matched just at its own width, so the short form read at width 8 passes through as
    // ordinary text.
    EXPECT_EQ(units::UnitCodeToName("__04", 8), "__04");
    EXPECT_EQ(units::UnitCodeToName("______04", 4), "______04");
    // Widths other than 4 and 8 give an empty result, even for text that is a valid code.
    EXPECT_EQ(units::UnitCodeToName("______04", 5), "");
    EXPECT_EQ(units::UnitCodeToName("______0", 8), "______0") << "codes compare whole";
}

TEST(UnitNameToCode, LongNamesAreLookedUpWithoutLetterCase) {
    EXPECT_EQ(units::UnitNameToCode("Centimeters", 4), "__17");
    EXPECT_EQ(units::UnitNameToCode("ROTATIONS", 8), "______03");
    // An unknown name that is too long has no code to fall back on, so it is cut to the width and
    // its ending is lost.
    EXPECT_EQ(units::UnitNameToCode("kilometers", 4), "kilo");
    EXPECT_EQ(units::UnitNameToCode("kilometers", 8), "kilomete");
    EXPECT_EQ(units::UnitNameToCode("rad", 4), "rad");
    EXPECT_EQ(units::UnitNameToCode("Rad", 4), "Rad") << "a name that fits is stored as given";
    EXPECT_EQ(units::UnitNameToCode("rad", 5), "");
    EXPECT_EQ(units::UnitNameToCode("", 8), "");
}

TEST(TruncateAscii, StopsAtTheLimitOrBeforeTheFirstNonAsciiByte) {
    EXPECT_EQ(units::TruncateAscii("degrees", 3), "deg");
    EXPECT_EQ(units::TruncateAscii("deg", 8), "deg");
    // The accented letter takes two bytes, C3 A9. Stopping before the first keeps half a character
    // out of the result.
    EXPECT_EQ(units::TruncateAscii("de\xC3\xA9grees", 8), "de");
    EXPECT_EQ(units::TruncateAscii("\xC3\xA9", 8), "");
    EXPECT_EQ(units::TruncateAscii("degrees", 0), "");
    // A negative limit must act like zero and not turn into a huge unsigned length.
    EXPECT_EQ(units::TruncateAscii("degrees", -1), "");
    // A long unknown name with a non-ASCII byte inside its first eight is stored up to that byte.
    EXPECT_EQ(units::UnitNameToCode("meter\xC3\xA9s-long", 8), "meter");
}

TEST(PackUnitCode, WordsAreLittleEndianAndTheTextRoundTrips) {
    struct Case {
        const char* text;
        uint32_t word0;
        uint32_t word1;
        const char* unpacked;
    };
    // The first character sits in the lowest byte of word 0, so "deg" is 0x64, 0x65, 0x67 read
    // from the low end. Unused bytes stay zero and mark the end when unpacking.
    const Case cases[] = {
        {"deg", 0x00676564, 0x00000000, "deg"},
        {"degrees", 0x72676564, 0x00736565, "degrees"},
        {"______03", 0x5F5F5F5F, 0x33305F5F, "______03"},
        {"centimeters", 0x746E6563, 0x74656D69, "centimet"},  // only the first 8 bytes travel
        {"", 0, 0, ""},
    };
    for (const Case& c : cases) {
        // Both words start non-zero so that a word left unwritten fails the cases that expect
        // zero.
        uint32_t w0 = 1;
        uint32_t w1 = 1;
        units::PackUnitCode(c.text, w0, w1);
        EXPECT_EQ(w0, c.word0) << c.text;
        EXPECT_EQ(w1, c.word1) << c.text;
        EXPECT_EQ(units::UnpackUnitCode(w0, w1), c.unpacked) << c.text;
    }
    // The second word is full of "b" on purpose: a decoder that skipped zero bytes instead of
    // stopping would return "abbbb".
    EXPECT_EQ(units::UnpackUnitCode(0x00000061, 0x62626262), "a") << "the text ends at the first zero byte";
}

TEST(TimeBaseToText, ThreeBasesAndTheirScales) {
    struct Case {
        int timeBase;
        double scale;
        const char* text;
    };
    // The scale turns a count per 100 ms into the named base: ten such spans make a second and 600
    // make a minute. An unknown base gives scale 1.0 and leaves the caller's text alone. These
    // values are exact in a double, so plain equality works.
    const Case cases[] = {{0, 1.0, "per 100ms"}, {1, 10.0, "per sec"}, {2, 600.0, "per min"},
                          {3, 1.0, "untouched"}, {-1, 1.0, "untouched"}};
    for (const Case& c : cases) {
        // Set afresh in each round, or text from an earlier case could hide a missing write.
        std::string text = "untouched";
        EXPECT_EQ(units::TimeBaseToText(c.timeBase, text), c.scale) << c.timeBase;
        EXPECT_EQ(text, c.text) << c.timeBase;
    }
}

}  // namespace
