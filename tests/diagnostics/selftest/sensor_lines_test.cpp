/*
 * Pins the shared text lines for sensor readings: position with velocity, tachometer figures,
 * magnet strength and start-up behaviour. Some helpers return strings and others write to a
 * stream, so the tests compare return values or the contents of a fresh stream. The position
 * writer takes values already formatted with their units, and its magnet lines match those that
 * the strength helper returns.
 */
#include "diagnostics/selftest/sensor_lines.h"

#include <gtest/gtest.h>

#include <sstream>

namespace st = zorv::aldrith::diagnostics::selftest;

namespace {

// A set flag multiplies its own value by 8 and leaves the other alone: -5 becomes -40, and 7
// becomes 56.
TEST(PosVelText, ScalesEachValueByItsOwnFlag) {
    EXPECT_EQ(st::PosVelText(-5, 7, false, false), "Pos: -5u   |   Vel: 7u/100ms");
    EXPECT_EQ(st::PosVelText(-5, 7, true, false), "Pos: -40u   |   Vel: 7u/100ms");
    EXPECT_EQ(st::PosVelText(-5, 7, false, true), "Pos: -5u   |   Vel: 56u/100ms");
}

TEST(WriteTachometerLines, PeriodFrequencyAndWholeRpm) {
    struct Case {
        uint32_t period;
        const char* expected;
    };
    // A zero period must give zeros, not a division by zero. For 100000 the period is 25600 us, or
    // 39.0625 Hz: x 102.4 gives 4000 units, and x 60 gives 2343.75 RPM, whose fraction is dropped
    // before it is shown with two decimals.
    const Case cases[] = {
        {0, "  Period: 0.0 us\n  Velocity(if Tachometer): 0 u/100ms | 0.00 RPM\n"},
        // 3907 x 0.256 us = 1000.192 us: 999.81 Hz.
        {3907, "  Period: 1000.2 us\n  Velocity(if Tachometer): 102380 u/100ms | 59988.00 RPM\n"},
        {100000, "  Period: 25600.0 us\n  Velocity(if Tachometer): 4000 u/100ms | 2343.00 RPM\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream report;
        st::WriteTachometerLines(report, c.period);
        EXPECT_EQ(report.str(), c.expected) << c.period;
    }
}

TEST(MagnetStrengthLines, EveryStrength) {
    using Lines = std::array<std::string, 2>;
    EXPECT_EQ(st::MagnetStrengthLines(1), (Lines{"  Magnet Field Strength: Too far/ too close", "  Magnet LED is red."}));
    EXPECT_EQ(st::MagnetStrengthLines(2), (Lines{"  Magnet Field Strength: Adequate (slightly reduced accuracy)",
                                                 "  Magnet LED is orange."}));
    EXPECT_EQ(st::MagnetStrengthLines(3), (Lines{"  Magnet Field Strength: Ideal", "  Magnet LED is green."}));
    // Values on both sides of the known range share one answer. The second string is empty, yet
    // callers that write both still output its line.
    for (int undetermined : {0, 4, -1}) {
        EXPECT_EQ(st::MagnetStrengthLines(undetermined), (Lines{"  Magnet Field strength cannot be determined.", ""}));
    }
}

TEST(WriteSensorPositionLines, StartupStrategiesAndMagnet) {
    struct Case {
        const char* what;
        int strategy;
        bool absoluteSigned;
        bool showMagnet;
        int magnet;
        const char* expected;
    };
    const char* head = "  Position:1.000 deg\n  Velocity:2.000 deg per sec\n";
    // Strategies other than 0 and 1 add no power-cycle line. With showMagnet false the strength is
    // ignored, even a valid 3; with it true, an empty line comes before the magnet lines.
    const Case cases[] = {
        {"resets, no magnet", 0, false, false, 3,
         "  Absolute Position (unsigned):3.000 deg\n  On power cycle, sensor position resets to zero.\n"},
        {"syncs, signed", 1, true, false, 3,
         "  Absolute Position (signed):3.000 deg\n  On power cycle, sensor position syncs to the \"Absolute "
         "Position\", currently: 3.000 deg.\n"},
        {"other strategy, green magnet", 2, false, true, 3,
         "  Absolute Position (unsigned):3.000 deg\n\n  Magnet Field Strength: Ideal\n  Magnet LED is green.\n"},
        {"undetermined magnet keeps an empty line", 3, false, true, 0,
         "  Absolute Position (unsigned):3.000 deg\n\n  Magnet Field strength cannot be determined.\n\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream report;
        st::WriteSensorPositionLines(report, "1.000 deg", "2.000 deg per sec", "3.000 deg", c.strategy,
                                     c.absoluteSigned, c.magnet, c.showMagnet);
        EXPECT_EQ(report.str(), std::string(head) + c.expected) << c.what;
    }
}

}  // namespace
