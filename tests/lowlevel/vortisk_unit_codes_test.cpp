// What the encoder device stores for a unit name: the shared rows and its ASCII cut.

#include <gtest/gtest.h>

#include <string>

#include "lowlevel/vortisk_unit_codes.h"
#include "protocol/unit_names.h"

namespace {

namespace device = zorv::aldrith::sensors::lowlevel;
namespace units = zorv::aldrith::protocol::units;

// Every unit name with what each width stores for it, written out independently of the table.
struct NameCase {
    const char* name;
    const char* stored8;  // UnitNameToCode(name, 8)
    const char* code8;    // the row's 8-character code
    const char* stored4;  // UnitNameToCode(name, 4)
    const char* code4;    // the row's 4-character code
};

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
    EXPECT_EQ(device::UnitNameToCode(c.name, 8), c.stored8);
    EXPECT_EQ(device::UnitNameToCode(c.name, 4), c.stored4);
    EXPECT_EQ(units::UnitCodeToName(c.code8, 8), c.name);
    EXPECT_EQ(units::UnitCodeToName(c.code4, 4), c.name);
    // What is stored reads back as the name, whichever form it took.
    EXPECT_EQ(units::UnitCodeToName(device::UnitNameToCode(c.name, 8), 8), c.name);
    EXPECT_EQ(units::UnitCodeToName(device::UnitNameToCode(c.name, 4), 4), c.name);
}

INSTANTIATE_TEST_SUITE_P(AllNineteen, UnitNameRows, ::testing::ValuesIn(kNames),
                         [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST(UnitNameToCode, LongNamesAreLookedUpWithoutLetterCase) {
    EXPECT_EQ(device::UnitNameToCode("Centimeters", 4), "__17");
    EXPECT_EQ(device::UnitNameToCode("ROTATIONS", 8), "______03");
    EXPECT_EQ(device::UnitNameToCode("kilometers", 4), "kilo");
    EXPECT_EQ(device::UnitNameToCode("kilometers", 8), "kilomete");
    EXPECT_EQ(device::UnitNameToCode("rad", 4), "rad");
    EXPECT_EQ(device::UnitNameToCode("Rad", 4), "Rad") << "a name that fits is stored as given";
    EXPECT_EQ(device::UnitNameToCode("rad", 5), "");
    EXPECT_EQ(device::UnitNameToCode("", 8), "");
}

TEST(TruncateAscii, StopsAtTheLimitOrBeforeTheFirstNonAsciiByte) {
    EXPECT_EQ(device::TruncateAscii("degrees", 3), "deg");
    EXPECT_EQ(device::TruncateAscii("deg", 8), "deg");
    EXPECT_EQ(device::TruncateAscii("de\xC3\xA9grees", 8), "de");
    EXPECT_EQ(device::TruncateAscii("\xC3\xA9", 8), "");
    EXPECT_EQ(device::TruncateAscii("degrees", 0), "");
    EXPECT_EQ(device::TruncateAscii("degrees", -1), "");
    // A long unknown name with a non-ASCII byte inside its first eight is stored up to that byte.
    EXPECT_EQ(device::UnitNameToCode("meter\xC3\xA9s-long", 8), "meter");
}

}  // namespace
