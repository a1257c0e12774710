/*
 * Checks the 8-byte frame that carries a configuration parameter and the conversions between a
 * parameter's value and its 32-bit raw form. The parameter number selects the scaling, so most
 * tests are tables of number, input and expected output. The two directions are tested apart
 * because they are not always inverses: some parameters clamp or truncate when sent, and the
 * single-precision ones are read back as plain integers.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "lowlevel/config_param_conversions.h"
#include "lowlevel/config_param_frame.h"

namespace {

using zorv::aldrith::lowlevel::ConfigParamFrame;
using zorv::aldrith::lowlevel::ParamRawToValue;
using zorv::aldrith::lowlevel::ParamValueToRaw;

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(ConfigParamFrame, EncodesParameterOrdinalValueAndSubValue) {
    ConfigParamFrame frame;
    frame.param = 0x136;  // 310
    frame.ordinal = 3;
    frame.value = -2;
    frame.subValue = 0xAB;
    // Filled with a nonzero pattern first, so that a byte Encode fails to write, the zero byte 6
    // included, is noticed.
    uint8_t data[8];
    std::fill(std::begin(data), std::end(data), 0xEE);
    frame.Encode(data);
    // The first two bytes hold the parameter in 12 bits and the ordinal in 4: 0x136 and 3 make
    // 0x1363. The value follows with its high byte first, so -2 is FF FF FF FE, and the subvalue
    // sits in the last byte.
    const uint8_t expected[8] = {0x13, 0x63, 0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0xAB};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(data[i], expected[i]) << "byte " << i;

    const ConfigParamFrame back = ConfigParamFrame::Decode(data);
    EXPECT_EQ(back.param, 310u);
    EXPECT_EQ(back.ordinal, 3u);
    EXPECT_EQ(back.value, -2);
    EXPECT_EQ(back.subValue, 0xAB);
}

TEST(ConfigParamFrame, DecodeIgnoresByteSixAndReadsTwelveBitParameters) {
    // Both packed fields are at their largest, 0xFFF and 15, and the value has only its sign bit
    // set, which must decode as the lowest int32.
    const uint8_t data[8] = {0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x5A, 0x01};
    const ConfigParamFrame frame = ConfigParamFrame::Decode(data);
    EXPECT_EQ(frame.param, 0xFFFu);
    EXPECT_EQ(frame.ordinal, 15u);
    EXPECT_EQ(frame.value, kMin);
    EXPECT_EQ(frame.subValue, 1);
}

struct ToRawCase {
    int param;
    double value;
    int32_t raw;
};

class ParamValueToRawTest : public ::testing::TestWithParam<ToRawCase> {};

TEST_P(ParamValueToRawTest, SendsTheConvertedValue) {
    const ToRawCase& c = GetParam();
    EXPECT_EQ(ParamValueToRaw(c.param, c.value), c.raw) << "param " << c.param << " value " << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Conversions, ParamValueToRawTest,
    ::testing::Values(
        // Gains are 10.22 fixed point; the unsigned ones clamp at 0 and saturate instead of reading
        // back as -512 once the product leaves the signed range.
        ToRawCase{310, 1.5, 0x00600000}, ToRawCase{311, -3.0, 0}, ToRawCase{312, 511.9999999, 0x7FFFFFFF},
        ToRawCase{310, 512.0, kMax}, ToRawCase{310, 2000.0, kMax}, ToRawCase{311, 1023.0, kMax},
        ToRawCase{313, -0.25, -0x00100000}, ToRawCase{313, -512.0, kMin}, ToRawCase{313, -1e9, kMin},
        ToRawCase{313, 512.0, kMax},
        // Closed-loop peak output: fraction of 1023, clamped to 0..1023.
        ToRawCase{317, 0.5, 511}, ToRawCase{317, 1.2, 1023}, ToRawCase{317, -0.1, 0}, ToRawCase{317, 1.0, 1023},
        // Feedback coefficient x 65536; volts x 256 clamped 0..65280; seconds as ms x 1000.
        ToRawCase{339, 0.5, 32768}, ToRawCase{339, -1.0, -65536}, ToRawCase{350, 12.0, 3072},
        ToRawCase{350, 300.0, 65280}, ToRawCase{350, -5.0, 0}, ToRawCase{364, 0.0015, 1}, ToRawCase{902, 1.5, 384},
        // Everything else, 827 included, is truncated toward zero.
        ToRawCase{827, 3.9, 3}, ToRawCase{500, -7.9, -7}, ToRawCase{301, 12.0, 12}, ToRawCase{999, 3e12, kMax},
        ToRawCase{999, -3e12, kMin}, ToRawCase{999, std::nan(""), 0}));

// The value is narrowed to float and its bit pattern is sent unchanged: 1.5 travels as 0x3FC00000.
// -0.1 has no exact binary form, so it also checks the rounding to float.
TEST(ParamValueToRaw, SinglePrecisionParametersCarryTheFloatBits) {
    for (const int param : {824, 825, 826, 828, 829, 830}) {
        EXPECT_EQ(ParamValueToRaw(param, 1.5), std::bit_cast<int32_t>(1.5f)) << param;
        EXPECT_EQ(ParamValueToRaw(param, -0.1), std::bit_cast<int32_t>(-0.1f)) << param;
    }
}

struct FromRawCase {
    int param;
    int32_t raw;
    double value;
};

class ParamRawToValueTest : public ::testing::TestWithParam<FromRawCase> {};

TEST_P(ParamRawToValueTest, ReportsTheConvertedValue) {
    // Compares within a few units in the last place, since quotients such as 511 / 1023 are not
    // exact.
    const FromRawCase& c = GetParam();
    EXPECT_DOUBLE_EQ(ParamRawToValue(c.param, c.raw), c.value) << "param " << c.param << " raw " << c.raw;
}

// For 301 and 302 the result is the reciprocal of raw / 1023 * 100: 1023 gives 1 / 100 = 0.01 and
// 1 gives 10.23. Zero and negative raw values give 0 instead of a division by zero or a negative
// result. For 824 the bits of 1.5f come back as the integer 1069547520, not as 1.5.
INSTANTIATE_TEST_SUITE_P(
    Conversions, ParamRawToValueTest,
    ::testing::Values(FromRawCase{301, 0, 0.0}, FromRawCase{301, -5, 0.0}, FromRawCase{302, 1023, 0.01},
                      FromRawCase{301, 1, 1.0 / (1.0 / 1023.0 * 100.0)}, FromRawCase{303, 1023, 1.0},
                      FromRawCase{305, -1023, -1.0}, FromRawCase{308, 511, 511.0 / 1023.0}, FromRawCase{317, 1023, 1.0},
                      FromRawCase{310, 0x00600000, 1.5}, FromRawCase{313, kMin, -512.0}, FromRawCase{339, 32768, 0.5},
                      FromRawCase{350, 3072, 12.0}, FromRawCase{364, 1500, 1.5}, FromRawCase{902, 384, 1.5},
                      // Single-precision parameters come back as integers.
                      FromRawCase{824, 0x3FC00000, 1069547520.0}, FromRawCase{500, -7, -7.0}));

}  // namespace
