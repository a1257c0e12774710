// The configuration model's unit tables: name and code lookups per width, the UTF-8 cut of a long
// unknown name, the packed words and the velocity time bases.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "diagnostics/config2/fields/unit_tables.h"
#include "lowlevel/vortisk_unit_codes.h"

namespace {

namespace cfg = zorv::aldrith::diagnostics::config2;
namespace device = zorv::aldrith::sensors::lowlevel;

// One row of the name-to-code test. The label becomes the suffix of the generated test name, so it
// must be unique and hold only letters, digits or underscores.
struct CodeCase {
    const char* label;
    std::string name;
    int width;
    std::string stored;
};

// googletest finds this by argument-dependent lookup, so a failing case prints its label instead
// of the raw bytes of the struct.
void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.label; }

class UnitNameToCodeCases : public ::testing::TestWithParam<CodeCase> {};

// The width is the size in bytes of the field the name must fit, and the expected text is compared
// byte for byte.
TEST_P(UnitNameToCodeCases, StoresWhatTheTableSays) {
    const CodeCase& c = GetParam();
    EXPECT_EQ(cfg::UnitNameToCode(c.name, c.width), c.stored);
}

// Together the rows fix the order of the rules. A name that fits is stored literally, even if the
// table has it: "degrees" takes 7 of 8 bytes. A longer one is looked up without regard to case, so
// "Rotations" gives "______03". One the table lacks is cut to the width on a character boundary:
// "kilomet" plus a two-byte accent needs 9 bytes, so 7 remain. Widths other than 4 and 8 give an
// empty text.
INSTANTIATE_TEST_SUITE_P(
    Examples, UnitNameToCodeCases,
    ::testing::Values(CodeCase{"RotationsAt8", "rotations", 8, "______03"},
                      CodeCase{"CapitalRotationsAt8", "Rotations", 8, "______03"},
                      CodeCase{"DegreesFitsAt8", "degrees", 8, "degrees"},
                      CodeCase{"CentimetersAt8", "centimeters", 8, "______17"},
                      CodeCase{"CentimetersAt4", "centimeters", 4, "__17"},
                      CodeCase{"FeetFitsAt4", "feet", 4, "feet"},
                      CodeCase{"UnknownElevenBytesAt8", "furlongsabc", 8, "furlongs"},
                      CodeCase{"UnknownAt4", "kilometers", 4, "kilo"},
                      CodeCase{"FitsKeepsCase", "Rad", 4, "Rad"},
                      CodeCase{"WidthFive", "centimeters", 5, ""},
                      CodeCase{"WidthZero", "deg", 0, ""},
                      // Where the device stops at the first non-ASCII byte, whole characters stay.
                      CodeCase{"AccentKept", "m\xC3\xA9tres-long", 8, "m\xC3\xA9tres-"},
                      CodeCase{"AccentCutOff", "kilomet\xC3\xA9rs", 8, "kilomet"}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.label); });

// Text that is no code of the chosen width comes back unchanged, which is how literally stored
// names survive loading. "__03" is a code at width 4 but plain text at width 8.
TEST(UnitCodeToName, ExamplesOfBothWidths) {
    EXPECT_EQ(cfg::UnitCodeToName("______03", 8), "rotations");
    EXPECT_EQ(cfg::UnitCodeToName("degrees", 8), "degrees");
    EXPECT_EQ(cfg::UnitCodeToName("__03", 8), "__03");
    EXPECT_EQ(cfg::UnitCodeToName("__03", 4), "rotations");
    EXPECT_EQ(cfg::UnitCodeToName("______03", 5), "");
    // A direct search takes its width from the table passed in, and a miss returns the searched
    // text itself rather than an empty one.
    EXPECT_EQ(cfg::UnitNameTable_FindByCode("__19", cfg::kUnitNameTable4), "meters");
    EXPECT_EQ(cfg::UnitNameTable_FindByCode("__19", cfg::kUnitNameTable8), "__19");
}

// The configuration model and the device read one table: every row maps alike on both sides.
TEST(UnitNameTable, DeviceAndModelAgreeOnEveryRow) {
    for (int width : {4, 8}) {
        const cfg::UnitNameTable& table = width == 8 ? cfg::kUnitNameTable8 : cfg::kUnitNameTable4;
        for (size_t i = 0; i < table.size(); ++i) {
            const std::string name(table[i].name);
            const std::string code(table[i].code);
            SCOPED_TRACE(name + " at " + std::to_string(width));
            EXPECT_EQ(code.size(), static_cast<size_t>(width));
            // A code is underscores followed by the row's one-based position in two digits: row 0
            // at width 4 is "__01", row 9 at width 8 is "______10". Position therefore decides the
            // stored code, and inserting or reordering rows would change what existing codes mean.
            EXPECT_EQ(code, std::string(width - 2, '_') + (i + 1 < 10 ? "0" : "") + std::to_string(i + 1));
            EXPECT_EQ(cfg::UnitNameToCode(name, width), device::UnitNameToCode(name, width));
            EXPECT_EQ(cfg::UnitCodeToName(code, width), name);
            EXPECT_EQ(cfg::UnitNameTable_FindByCode(code, table), name);
            // The round trip holds on both paths: a short name is stored literally and passes
            // through, a long one goes out as its code and is looked up again.
            EXPECT_EQ(cfg::UnitCodeToName(cfg::UnitNameToCode(name, width), width), name);
        }
    }
}

// One row of the truncation test; n is a limit in bytes, not in characters.
struct Utf8Case {
    const char* label;
    std::string text;
    int n;
    std::string kept;
};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.label; }

class TruncateUtf8Cases : public ::testing::TestWithParam<Utf8Case> {};

// The cut may come out shorter than n, because it ends before a character that n would split and
// before the first ill-formed sequence.
TEST_P(TruncateUtf8Cases, KeepsTheLongestWellFormedPrefix) {
    const Utf8Case& c = GetParam();
    EXPECT_EQ(cfg::TruncateUtf8(c.text, c.n), c.kept);
}

// Text after an ill-formed sequence is dropped even when it is plain ASCII, so "ab", a stray 0x80
// and "cd" keep just "ab". Some literals are split in two because a hex escape swallows every hex
// digit that follows: "\x80cd" would be read as one escape. The range cases sit in pairs on both
// sides of a limit, such as ED 9F BF kept and ED A0 80 refused.
INSTANTIATE_TEST_SUITE_P(
    Rules, TruncateUtf8Cases,
    ::testing::Values(Utf8Case{"TwoByteCutByN", "abc\xC3\xA9", 4, "abc"},
                      Utf8Case{"TwoByteWhole", "abc\xC3\xA9", 5, "abc\xC3\xA9"},
                      Utf8Case{"ThreeByteCutByN", "ab\xE2\x82\xAC", 4, "ab"},
                      Utf8Case{"NLongerThanText", "ab", 8, "ab"},
                      Utf8Case{"NZero", "ab", 0, ""},
                      Utf8Case{"NNegative", "ab", -3, ""},
                      Utf8Case{"StrayContinuation", "ab\x80" "cd", 8, "ab"},
                      Utf8Case{"InvalidLeadF8", "a\xF8\x80\x80\x80", 8, "a"},
                      Utf8Case{"InvalidLeadFF", "a\xFF", 8, "a"},
                      Utf8Case{"MissingContinuation", "a\xC3" "b", 8, "a"},
                      Utf8Case{"OverlongTwoByte", "a\xC0\x80", 8, "a"},
                      Utf8Case{"OverlongThreeByte", "a\xE0\x80\x80", 8, "a"},
                      Utf8Case{"Surrogate", "a\xED\xA0\x80", 8, "a"},
                      Utf8Case{"LastBeforeSurrogates", "a\xED\x9F\xBF", 8, "a\xED\x9F\xBF"},
                      Utf8Case{"BeyondLastCodePoint", "a\xF4\x90\x80\x80", 8, "a"},
                      Utf8Case{"OverlongFourByte", "a\xF0\x80\x80\x80", 8, "a"},
                      Utf8Case{"ValidFourByte", "a\xF0\x9F\x98\x80" "b", 8, "a\xF0\x9F\x98\x80" "b"},
                      Utf8Case{"LastCodePoint", "\xF4\x8F\xBF\xBF", 4, "\xF4\x8F\xBF\xBF"},
                      Utf8Case{"FourByteCutByN", "a\xF0\x9F\x98\x80", 4, "a"},
                      Utf8Case{"AsciiAfterInvalidIsDropped", "\xC3\x28" "abc", 8, ""}),
    [](const ::testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.label); });

// The first character goes into the lowest byte of the first word: 'd' 0x64, 'e' 0x65, 'g' 0x67
// give 0x00676564. Unused bytes are zero, and characters five to eight fill the second word the
// same way.
TEST(PackUnitCode, WordsAndTheirInverse) {
    struct Case {
        std::string text;
        uint32_t word0;
        uint32_t word1;
        std::string unpacked;
    };
    // The text with a zero inside needs its explicit length of 5; built from the bare literal it
    // would end at "ab" and 'c' and 'd' would never reach the words.
    const Case cases[] = {
        {"deg", 0x00676564, 0, "deg"},
        // A zero byte inside ends the text when it is read back.
        {std::string("ab\0cd", 5), 0x63000000 | 0x6261, 0x00000064, "ab"},
        // Of ten bytes only the first eight travel.
        {"0123456789", 0x33323130, 0x37363534, "01234567"},
        {"", 0, 0, ""},
    };
    for (const Case& c : cases) {
        // Both words start non-zero so that an output left unwritten shows up, above all for the
        // empty text, which must set both to 0.
        uint32_t w0 = 7;
        uint32_t w1 = 7;
        cfg::PackUnitCode(c.text, w0, w1);
        EXPECT_EQ(w0, c.word0) << c.unpacked;
        EXPECT_EQ(w1, c.word1) << c.unpacked;
        EXPECT_EQ(cfg::UnpackUnitCode(w0, w1), c.unpacked);
    }
}

// The text is an in-out argument: bases 0 to 2 replace it, while others leave the caller's wording
// in place and return a factor of 1.
TEST(VelocityTimeBaseText, ThreeBasesAndTheRest) {
    struct Case {
        int timeBase;
        double factor;
        const char* text;
    };
    // The factors scale a velocity counted per 100 ms: ten such periods make a second and 600 make
    // a minute.
    const Case cases[] = {{0, 1.0, "per 100ms"}, {1, 10.0, "per sec"}, {2, 600.0, "per min"},
                          {3, 1.0, "as given"},   {-1, 1.0, "as given"}};
    for (const Case& c : cases) {
        std::string text = "as given";
        EXPECT_EQ(cfg::VelocityTimeBaseText(c.timeBase, text), c.factor) << c.timeBase;
        EXPECT_EQ(text, c.text) << c.timeBase;
    }
}

}  // namespace
