/*
 * Pins the number-to-text helpers character by character, including the leading blanks that keep
 * report columns aligned. Most tests build a table of label, actual text and expected text and
 * hand it to ExpectAll, which compares the rows and names the failing one. The helpers differ in
 * padding, in how they treat negative values and in whether they pad at all, so swapping one for
 * another changes the report. All the calls are independent, and their order does not matter.
 */
#include "diagnostics/selftest/number_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace st = zorv::aldrith::diagnostics::selftest;

namespace {

struct TextCase {
    const char* what;
    std::string got;
    std::string expected;
};

// EXPECT rather than ASSERT, so a mismatch in one row does not hide those after it.
void ExpectAll(const std::vector<TextCase>& cases) {
    for (const TextCase& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

// The arguments are high part, shift, low part, decimals, scale and offset: (1 << 8) + 0x23 = 291.
// Three blanks precede values below 10, two from 10, one from 100 and none from 1000. The width
// follows the rounded value, so 9.995 is padded as 10.00. The texts are exact: 512 x 100 / 1023 is
// 50.0489 and must read 50.04.
TEST(FixedPointText, PadsByMagnitudeAndCutsDigitsAfterRounding) {
    ExpectAll({
        {"5 x 0.256, 1 decimal", st::FixedPointText(0, 0, 5, 1, 0.256, 0.0), "   1.3"},
        {"0 with offset 4", st::FixedPointText(0, 0, 0, 2, 0.05, 4.0), "   4.00"},
        {"0 without decimals", st::FixedPointText(0, 0, 0, 0, 2.0, 0.0), "   0"},
        {"two blanks from 10", st::FixedPointText(0, 0, 10, 0, 1.0, 0.0), "  10"},
        {"one blank from 100", st::FixedPointText(0, 0, 100, 1, 1.0, 0.0), " 100.0"},
        {"none from 1000", st::FixedPointText(0, 0, 1000, 0, 1.0, 0.0), "1000"},
        {"rounds 9.995 up over a column", st::FixedPointText(0, 0, 9995, 2, 0.001, 0.0), "  10.00"},
        {"hi shifted over lo", st::FixedPointText(1, 8, 0x23, 0, 1.0, 0.0), " 291"},
        {"six decimals", st::FixedPointText(0, 0, 1, 6, 0.5, 0.0), "   0.500000"},
        {"decimals above 6 are 6", st::FixedPointText(0, 0, 1, 9, 0.5, 0.0), "   0.500000"},
        {"512 at 100/1023", st::FixedPointText(0, 0, 512, 2, 100.0 / 1023.0, 0.0), "  50.04"},
        {"full 32 bits", st::FixedPointText(0, 0, 0xFFFFFFFFu, 0, 1.0, 0.0), "4294967295"},
    });
}

// 2^32 - 29 = 4294967267, which reads 42949672.67 with two decimals. Values that may fall below
// zero therefore belong in SignedValueText or SignedScaledText.
TEST(FixedPointText, NegativeValuesWrapRatherThanPrintASign) {
    // -0.3 rounds to -29 hundredths, taken as an unsigned 32-bit number.
    EXPECT_EQ(st::FixedPointText(0, 0, 0, 2, 1.0, -0.3), "42949672.67");
    // The short form stands for a zero high part, shift and offset; both sides are 7 x 0.5.
    EXPECT_EQ(st::ScaledUnsignedText(7, 1, 0.5), st::FixedPointText(0, 0, 7, 1, 0.5, 0.0));
}

// Blanks are counted from the magnitude and the minus is added after them, so a negative text is
// one character wider than its positive twin. The offset joins before the sign: -2 with 0.5 is -(2
// + 0.5), not -1.5. INT32_MIN has no positive int32_t counterpart, so its magnitude needs a wider
// or unsigned type.
TEST(SignedScaledText, MinusFollowsThePadding) {
    const double percent = 100.0 / 1023.0;
    ExpectAll({
        {"512", st::SignedScaledText(512, 2, percent, 0.0), "  50.04"},
        {"-512", st::SignedScaledText(-512, 2, percent, 0.0), "  -50.04"},
        {"1023", st::SignedScaledText(1023, 2, percent, 0.0), " 100.00"},
        {"-1023", st::SignedScaledText(-1023, 2, percent, 0.0), " -100.00"},
        {"-1 whole", st::SignedScaledText(-1, 0, 1.0, 0.0), "   -1"},
        {"offset adds to the magnitude", st::SignedScaledText(-2, 1, 1.0, 0.5), "   -2.5"},
        {"most negative raw", st::SignedScaledText(INT32_MIN, 0, 1.0, 0.0), "-2147483648"},
    });
}

// The sign depends on the rounded value: -0.001 becomes 0.00 without a minus, so a reading near
// zero does not show as "-0.00".
TEST(SignedValueText, ShowsReadingsBelowZero) {
    ExpectAll({
        {"positive", st::SignedValueText(25.25, 2), "  25.25"},
        {"negative", st::SignedValueText(-5.5, 2), "   -5.50"},
        {"negative tens", st::SignedValueText(-67.8564500484966, 2), "  -67.85"},
        {"rounds to zero: no sign", st::SignedValueText(-0.001, 2), "   0.00"},
    });
}

// The decimals come first and the value second, the reverse of SignedValueText, and no padding is
// added.
TEST(FixedText, FixedNotationWithTheGivenDecimals) {
    ExpectAll({
        {"two", st::FixedText(2, 12.345), "12.35"},
        {"none", st::FixedText(0, 24.6), "25"},
        {"negative", st::FixedText(3, -1.0), "-1.000"},
    });
}

TEST(PanelCurrentText, OldFirmwareFloorAndBothScales) {
    // Versions are packed as major x 256 + minor, so 1.24 is 280 and 1.25 is 281, and they compare
    // as plain integers. At 1.24, raw 3 is still under the floor and raw 4 is the first with a
    // number. From 1.25 a step is 0.125, so raw 80 is 10.00. Padding is one blank wider than in
    // FixedPointText.
    const int v1_24 = 1 * 256 + 24;
    const int v1_25 = 1 * 256 + 25;
    ExpectAll({
        {"1.24 raw 3 below the floor", st::PanelCurrentText(3, v1_24), " < 1.73"},
        {"1.24 raw 0 below the floor", st::PanelCurrentText(0, v1_24), " < 1.73"},
        {"a tie goes to the lower hundredth", st::PanelCurrentText(1023, v1_25), "  127.87"},
        {"old scale rounds to the nearest", st::PanelCurrentText(5, v1_24), "    1.86"},
        {"1.24 raw 4 old scale", st::PanelCurrentText(4, v1_24), "    1.80"},
        {"1.25 raw 3 new scale", st::PanelCurrentText(3, v1_25), "    0.37"},
        {"1.25 raw 0", st::PanelCurrentText(0, v1_25), "    0.00"},
        {"three blanks from 10", st::PanelCurrentText(80, v1_25), "   10.00"},
        {"two blanks from 100", st::PanelCurrentText(800, v1_25), "  100.00"},
        {"one blank from 1000", st::PanelCurrentText(8000, v1_25), " 1000.00"},
    });
}

// A text of blanks alone comes back unchanged, not empty, so an empty result cannot be used to
// detect a blank field.
TEST(TrimLeft, DropsLeadingBlanksOnly) {
    ExpectAll({
        {"padded", st::TrimLeft("   4.00"), "4.00"},
        {"inner blanks stay", st::TrimLeft("  -1 x "), "-1 x "},
        {"blanks only", st::TrimLeft("   "), "   "},
        {"empty", st::TrimLeft(""), ""},
        {"nothing to drop", st::TrimLeft("x"), "x"},
    });
}

// The numbering has gaps: 3 and 13 lie between named types and must fall back to the number. -1
// checks that a negative type gets the same fallback.
TEST(FeedbackDeviceName, TableAndNumberedFallback) {
    ExpectAll({
        {"0", st::FeedbackDeviceName(0), "Quad/MagEnc(rel)"},
        {"1", st::FeedbackDeviceName(1), "Integrated Sensor"},
        {"2", st::FeedbackDeviceName(2), "Analog Pot/Enc"},
        {"4", st::FeedbackDeviceName(4), "Tach"},
        {"8", st::FeedbackDeviceName(8), "PulseWidthPos/MagEnc(abs)"},
        {"9", st::FeedbackDeviceName(9), "SensorSum"},
        {"10", st::FeedbackDeviceName(10), "SensorDiff"},
        {"11", st::FeedbackDeviceName(11), "RemoteSensor0"},
        {"12", st::FeedbackDeviceName(12), "RemoteSensor1"},
        {"14", st::FeedbackDeviceName(14), "No Sensor Selected"},
        {"15", st::FeedbackDeviceName(15), "Virtual"},
        {"3", st::FeedbackDeviceName(3), "Type:3"},
        {"13", st::FeedbackDeviceName(13), "Type:13"},
        {"-1", st::FeedbackDeviceName(-1), "Type:-1"},
    });
}

}  // namespace
