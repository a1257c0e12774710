/*
 * Writes the report lines that describe a sensor: raw position and velocity, tachometer readings,
 * magnet strength and the position block with its start-up behaviour. The functions keep no state;
 * each works from its arguments alone, and the position block gets its magnet lines from the same
 * lookup that callers can use directly.
 */
#include "diagnostics/selftest/sensor_lines.h"

#include <string_view>

#include "diagnostics/selftest/number_text.h"

namespace zorv::aldrith::diagnostics::selftest {

namespace {

constexpr double kMicrosecondsPerPeriodUnit = 0.256;
constexpr double kNanosecondsPerSecond = 1e9;
// One period unit is 256 ns, the same step as the 0.256 us above; the two constants must agree or
// period and frequency would contradict each other.
constexpr double kPeriodUnitsPerNanosecondStep = 256.0;
// A tachometer counts one unit per pulse: per 100 ms are 102.4 units of a 1024-unit turn per second.
constexpr double kUnitsPer100MsPerHertz = 102.4;
constexpr double kSecondsPerMinute = 60.0;

struct MagnetText {
    int strength;
    std::string_view field;
    std::string_view led;
};

constexpr std::array<MagnetText, 3> kMagnetTexts{{
    {1, "  Magnet Field Strength: Too far/ too close", "  Magnet LED is red."},
    {2, "  Magnet Field Strength: Adequate (slightly reduced accuracy)", "  Magnet LED is orange."},
    {3, "  Magnet Field Strength: Ideal", "  Magnet LED is green."},
}};
constexpr std::string_view kMagnetUndetermined = "  Magnet Field strength cannot be determined.";

constexpr int kStartupResetsToZero = 0;
constexpr int kStartupSyncsToAbsolute = 1;

// The integer part of a non-negative reading as the low 32 bits the column texts take.
uint32_t WholeUnits(double value) { return static_cast<uint32_t>(static_cast<int64_t>(value)); }

}  // namespace

// The flags mark readings that count in steps of eight: position 100 with its flag set prints as
// 800u. The product is formed in 64 bits.
std::string PosVelText(int64_t position, int64_t velocity, bool positionTimes8, bool velocityTimes8) {
    return "Pos: " + std::to_string(positionTimes8 ? position * 8 : position) +
           "u   |   Vel: " + std::to_string(velocityTimes8 ? velocity * 8 : velocity) + "u/100ms";
}

void WriteTachometerLines(std::ostream& report, uint32_t period) {
    // A period of 0 has no frequency and would divide by zero, so it reads as 0 Hz. A period of
    // 1000 is 256 us, which gives 3906.25 Hz, 400000 u/100ms and 234375 RPM. Both speeds are cut
    // to whole numbers before formatting, not rounded.
    const double frequency =
        period == 0 ? 0.0 : kNanosecondsPerSecond / (period * kPeriodUnitsPerNanosecondStep);
    report << "  Period: " << TrimLeft(ScaledUnsignedText(period, 1, kMicrosecondsPerPeriodUnit)) << " us" << '\n';
    report << "  Velocity(if Tachometer): "
           << TrimLeft(ScaledUnsignedText(WholeUnits(kUnitsPer100MsPerHertz * frequency), 0, 1.0)) << " u/100ms | "
           << TrimLeft(ScaledUnsignedText(WholeUnits(kSecondsPerMinute * frequency), 2, 1.0)) << " RPM" << '\n';
}

// Matches by strength value, not by row position. A value without a row gives the "cannot be
// determined" text and an empty LED line, which the position block prints as a blank line.
std::array<std::string, 2> MagnetStrengthLines(int strength) {
    for (const MagnetText& row : kMagnetTexts) {
        if (row.strength == strength) return {std::string(row.field), std::string(row.led)};
    }
    return {std::string(kMagnetUndetermined), std::string()};
}

// The texts arrive finished, units included. absoluteSigned only picks the label, so the caller
// must already have applied the sign.
void WriteSensorPositionLines(std::ostream& report, const std::string& positionText, const std::string& velocityText,
                              const std::string& absoluteText, int startupStrategy, bool absoluteSigned,
                              int magnetStrength, bool showMagnet) {
    report << "  Position:" << positionText << '\n';
    report << "  Velocity:" << velocityText << '\n';
    report << "  Absolute Position " << (absoluteSigned ? "(signed)" : "(unsigned)") << ":" << absoluteText << '\n';
    // A strategy other than these two adds no line.
    if (startupStrategy == kStartupResetsToZero) {
        report << "  On power cycle, sensor position resets to zero." << '\n';
    } else if (startupStrategy == kStartupSyncsToAbsolute) {
        report << "  On power cycle, sensor position syncs to the \"Absolute Position\", currently: " << absoluteText
               << "." << '\n';
    }
    if (showMagnet) {
        const std::array<std::string, 2> lines = MagnetStrengthLines(magnetStrength);
        report << '\n' << lines[0] << '\n' << lines[1] << '\n';
    }
}

}  // namespace zorv::aldrith::diagnostics::selftest
