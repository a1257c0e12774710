/*
 * Pins the arithmetic that turns configuration values into raw controller words and back, for
 * fractions of 1023, ramp times and gains with 22 fractional bits. The cases cover three things in
 * turn: rounding of ordinary values, saturation of values beyond the raw range, and the predicates
 * that tell whether a gain fits before it is converted. The functions are called directly with no
 * shared state, so the tests can run in any order.
 */
#include "diagnostics/config2/fields/value_conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace c2 = zorv::aldrith::diagnostics::config2;

namespace {

// A power of two, so multiples and halves of a step are exact doubles and the rounding cases below
// hit true ties.
constexpr double kUnit22 = 1.0 / 4194304.0;  // one step of a 22-bit fixed-point gain
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Halves round away from zero: 0.5 * 1023 = 511.5 gives 512, and -0.5 gives -512. Both directions
// clamp, so a raw 5000 reads as 1.0.
TEST(ValueConversions, FractionsRoundAndClamp) {
    EXPECT_EQ(c2::ToRaw1023(0.5), 512u);
    EXPECT_EQ(c2::ToRaw1023(-0.2), 0u);
    EXPECT_EQ(c2::ToRaw1023(1.7), 1023u);
    EXPECT_EQ(c2::FromRaw1023(5000), 1.0);
    EXPECT_EQ(c2::FromRaw1023(512), 512 / 1023.0);

    EXPECT_EQ(c2::ToRawSigned1023(-0.5), -512);
    EXPECT_EQ(c2::ToRawSigned1023(0.5), 512);
    EXPECT_EQ(c2::ToRawSigned1023(-1.5), -1023);
    EXPECT_EQ(c2::ToRawSigned1023(0.04), 41);
    EXPECT_EQ(c2::ToRawSigned1023(-0.04), -41);
    EXPECT_EQ(c2::FromRawSigned1023(-2000), -1.0);
    EXPECT_EQ(c2::FromRawSigned1023(-512), -512 / 1023.0);
}

// The raw rate is 1023 / (100 * seconds), truncated: 0.5 s gives 20.46 and stores 20. Zero and
// negative times give 0, so a positive time whose rate falls below 1 is lifted to 1 to stay
// distinct from them.
TEST(ValueConversions, RampSecondsAndRawRate) {
    EXPECT_EQ(c2::RampSecondsToRaw(0.0), 0u);
    EXPECT_EQ(c2::RampSecondsToRaw(-3.0), 0u);
    EXPECT_EQ(c2::RampSecondsToRaw(1.0), 10u);
    EXPECT_EQ(c2::RampSecondsToRaw(0.5), 20u);
    EXPECT_EQ(c2::RampSecondsToRaw(20.0), 1u);  // the slowest rate, never 0

    // 1023 / 1000 * 1000 falls just below 1023 in double arithmetic and is truncated.
    EXPECT_DOUBLE_EQ(c2::RampRawToSecondsTrunc(10), 1.022);
    EXPECT_DOUBLE_EQ(c2::RampRawToSecondsTrunc(1023), 0.01);
    EXPECT_DOUBLE_EQ(c2::RampRawToSecondsTrunc(20), 0.511);
    EXPECT_EQ(c2::RampRawToSecondsTrunc(0), 0.0);
}

// Signed gains round ties away from zero, so minus half a step becomes -1 and 2.5 steps become 3,
// not the even 2.
TEST(ValueConversions, Fixed22RoundsHalfUp) {
    EXPECT_EQ(c2::ToFixed22(0.1), 419430u);
    EXPECT_EQ(c2::ToFixed22(1.0), 4194304u);
    EXPECT_EQ(c2::ToFixed22(0.5 * kUnit22), 1u);
    EXPECT_EQ(c2::ToFixed22(-0.25), 0u);

    EXPECT_EQ(c2::ToFixed22Signed(-0.1), -419430);
    EXPECT_EQ(c2::ToFixed22Signed(-0.5 * kUnit22), -1);
    EXPECT_EQ(c2::ToFixed22Signed(2.5 * kUnit22), 3);
    EXPECT_EQ(c2::ToFixed22Signed(-0.25), -1048576);
}

// Inputs beyond the raw range saturate instead of wrapping (1024.0 would otherwise become 0) or
// reaching an undefined float-to-integer cast; NaN gives 0.
TEST(ValueConversions, OutOfRangeInputsSaturate) {
    EXPECT_EQ(c2::ToFixed22(1024.0), 0xFFFFFFFFu);
    EXPECT_EQ(c2::ToFixed22(1e300), 0xFFFFFFFFu);
    EXPECT_EQ(c2::ToFixed22(kInf), 0xFFFFFFFFu);
    EXPECT_EQ(c2::ToFixed22(kNaN), 0u);
    // 512 * 2^22 is 2^31, one more than INT32_MAX, whereas -512 is exactly INT32_MIN and needs no
    // clamping.
    EXPECT_EQ(c2::ToFixed22Signed(512.0), INT32_MAX);
    EXPECT_EQ(c2::ToFixed22Signed(-512.0), INT32_MIN);
    EXPECT_EQ(c2::ToFixed22Signed(-1e300), INT32_MIN);
    EXPECT_EQ(c2::ToFixed22Signed(kNaN), 0);
    EXPECT_EQ(c2::ToRaw1023(kNaN), 0u);
    EXPECT_EQ(c2::ToRawSigned1023(kNaN), 0);
    EXPECT_EQ(c2::RampSecondsToRaw(1e-300), 0xFFFFFFFFu);
    EXPECT_EQ(c2::RampSecondsToRaw(kInf), 1u);
    EXPECT_EQ(c2::RampSecondsToRaw(kNaN), 0u);
    // The result is capped at INT32_MAX milliseconds, expressed in seconds.
    EXPECT_EQ(c2::RampRawToSecondsTrunc(1e-300), 2147483.647);
}

// The predicates must agree with the converters: a value fits when its rounded word is in range,
// so half a step above the largest word already fails.
TEST(ValueConversions, Fixed22FitsMarksTheSaturationEdge) {
    const double largest = 4294967295.0 * kUnit22;  // the largest unsigned word
    EXPECT_TRUE(c2::Fixed22Fits(largest));
    EXPECT_EQ(c2::ToFixed22(largest), 0xFFFFFFFFu);
    EXPECT_FALSE(c2::Fixed22Fits(largest + 0.5 * kUnit22));  // rounds up to 2^32
    EXPECT_FALSE(c2::Fixed22Fits(1024.0));
    EXPECT_TRUE(c2::Fixed22Fits(-5.0));  // a negative gain clamps to 0
    EXPECT_FALSE(c2::Fixed22Fits(kNaN));

    EXPECT_TRUE(c2::Fixed22SignedFits(-512.0));  // exactly INT32_MIN
    EXPECT_FALSE(c2::Fixed22SignedFits(512.0));
    EXPECT_TRUE(c2::Fixed22SignedFits(2147483647.0 * kUnit22));
    EXPECT_FALSE(c2::Fixed22SignedFits(kNaN));
}

}  // namespace
