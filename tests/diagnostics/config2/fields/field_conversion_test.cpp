// The conversions of the integrated-sensor controller, the encoder and the LED controller: whole
// milliseconds, the magnet offset in 1/4096 of a rotation, the x 2^27 coefficient and the x 256
// brightness; what each stores and loads, which values it refuses, and its step.

#include "diagnostics/config2/fields/field_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "diagnostics/config2/fields/value_conversions.h"

namespace {

using zorv::aldrith::diagnostics::config2::Accepts;
using zorv::aldrith::diagnostics::config2::Conversion;
using zorv::aldrith::diagnostics::config2::DecodeWord;
using zorv::aldrith::diagnostics::config2::DegreesToRotation4096;
using zorv::aldrith::diagnostics::config2::EncodeWord;
using zorv::aldrith::diagnostics::config2::Quantum;

struct StoreCase {
    Conversion conversion;
    double value;
    uint32_t word;
};

TEST(FieldConversion, StoredWords) {
    const StoreCase cases[] = {
        {Conversion::kMilliseconds, 0.25, 250},
        {Conversion::kMilliseconds, 1.0009, 1000},
        {Conversion::kMilliseconds, 0.0, 0},
        {Conversion::kMagnetOffset, 10.0, 114},
        {Conversion::kMagnetOffset, -10.0, static_cast<uint32_t>(-114)},
        {Conversion::kMagnetOffset, 0.0439453125, 1},                          // half a unit
        {Conversion::kMagnetOffset, -0.0439453125, static_cast<uint32_t>(-1)},  // half away from zero
        {Conversion::kMagnetOffset, -0.06, static_cast<uint32_t>(-1)},         // -0.7 units
        {Conversion::kMagnetOffset, -0.03, 0},
        {Conversion::kCoefficient27, 0.087890625, 11796480},
        {Conversion::kCoefficient27, 1.0, 134217728},
        {Conversion::kCoefficient27, 31.99999999, 4294967294u},
        {Conversion::kVolts, 0.999, 255},
        {Conversion::kVolts, 1.0, 256},
    };
    for (const StoreCase& c : cases) {
        EXPECT_EQ(EncodeWord(c.conversion, c.value), c.word) << c.value;
    }
}

TEST(FieldConversion, LoadedValues) {
    EXPECT_EQ(DecodeWord(Conversion::kMilliseconds, 250), 0.25);
    EXPECT_EQ(DecodeWord(Conversion::kMilliseconds, 4294967295u), 4294967.295);
    EXPECT_EQ(DecodeWord(Conversion::kMagnetOffset, 114), 10.01953125);
    EXPECT_EQ(DecodeWord(Conversion::kMagnetOffset, 0xFFFFFFFFu), -0.087890625);
    EXPECT_EQ(DecodeWord(Conversion::kCoefficient27, 11796480), 0.087890625);
    EXPECT_EQ(DecodeWord(Conversion::kCoefficient27, 0x80000000u), 16.0);
    EXPECT_EQ(DecodeWord(Conversion::kVolts, 128), 0.5);
}

// A negative offset used to move one unit toward zero on every load and store; now a stored value
// loads and stores as itself, on both sides of zero.
TEST(FieldConversion, MagnetOffsetIsStableThroughLoadAndStore) {
    for (int32_t units : {-114, -113, -1, 0, 1, 113, 4095, -4096, 2147483647, -2147483647 - 1}) {
        const uint32_t word = static_cast<uint32_t>(units);
        const double degrees = DecodeWord(Conversion::kMagnetOffset, word);
        EXPECT_EQ(EncodeWord(Conversion::kMagnetOffset, degrees), word) << units;
        EXPECT_TRUE(Accepts(Conversion::kMagnetOffset, degrees)) << units;
    }
    EXPECT_EQ(DegreesToRotation4096(std::nan("")), 0);
}

struct AcceptCase {
    Conversion conversion;
    double value;
    bool accepted;
};

// Values whose word would wrap are refused; the extremes that fit are taken.
TEST(FieldConversion, AcceptsOnlyWhatTheWordHolds) {
    const double inf = std::numeric_limits<double>::infinity();
    const double largestOffset = 2147483647 * (360.0 / 4096);
    const AcceptCase cases[] = {
        {Conversion::kMilliseconds, -0.001, false},
        {Conversion::kMilliseconds, -0.0009, true},  // truncates to 0
        {Conversion::kMilliseconds, 4294967.2955, true},
        {Conversion::kMilliseconds, 4294967.297, false},
        {Conversion::kMilliseconds, inf, false},
        {Conversion::kMagnetOffset, largestOffset, true},
        {Conversion::kMagnetOffset, largestOffset + 0.05, false},
        {Conversion::kMagnetOffset, -largestOffset - 360.0 / 4096, true},
        {Conversion::kMagnetOffset, -largestOffset - 0.14, false},
        {Conversion::kMagnetOffset, std::nan(""), false},
        {Conversion::kCoefficient27, -1.0, false},  // used to store the low 32 bits of -2^27: 31.0
        {Conversion::kCoefficient27, -0.000000001, true},
        {Conversion::kCoefficient27, 32.0, false},
        {Conversion::kCoefficient27, 31.999999999, true},
        {Conversion::kVolts, -0.5, false},  // used to read back as 16777215.5
        {Conversion::kVolts, 16777216.0, false},
        {Conversion::kVolts, 16777215.99, true},
    };
    for (const AcceptCase& c : cases) {
        EXPECT_EQ(Accepts(c.conversion, c.value), c.accepted) << static_cast<int>(c.conversion) << " " << c.value;
    }
}

TEST(FieldConversion, StepsOfTheNewConversions) {
    EXPECT_EQ(Quantum(Conversion::kMilliseconds), 0.001);
    EXPECT_EQ(Quantum(Conversion::kMagnetOffset), 0.087890625);
    EXPECT_EQ(Quantum(Conversion::kCoefficient27), 1.0 / 134217728);
}

}  // namespace
