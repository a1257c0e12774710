#include "diagnostics/selftest/number_text.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <sstream>
#include <string_view>

namespace zorv::aldrith::diagnostics::selftest {

namespace {

constexpr int kMaxDecimals = 6;
constexpr std::array<double, kMaxDecimals + 1> kPowersOfTen{1, 10, 100, 1000, 10000, 100000, 1000000};

int ClampDecimals(int decimals) { return decimals < 0 ? 0 : (decimals > kMaxDecimals ? kMaxDecimals : decimals); }

// The integer part of x reduced to its low 32 bits as an unsigned number; a value far outside
// every field's range (or not a number) reads as 0 rather than overflowing the conversion.
uint32_t LowWordOfIntegerPart(double x) {
    constexpr double kLimit = 9.0e18;
    if (!std::isfinite(x) || x >= kLimit || x <= -kLimit) return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(x)));
}

// value rounded to `decimals` places, as the column texts keep it.
double RoundToDecimals(double value, int decimals) {
    const double p = kPowersOfTen[static_cast<size_t>(decimals)];
    return LowWordOfIntegerPart(value * p + 0.5) / p;
}

// The integer part, then a point and `decimals` digits, each the integer part of ten times what is
// left of the fraction. The digits are cut from the binary fraction of the rounded value, so 50.05
// (just below it in binary) prints as 50.04.
std::string Digits(double rounded, int decimals) {
    const double whole = std::floor(rounded);
    std::string text = std::to_string(static_cast<uint32_t>(whole));
    if (decimals == 0) return text;
    text += '.';
    double fraction = rounded - whole;
    for (int i = 0; i < decimals; ++i) {
        fraction *= 10.0;
        const int digit = static_cast<int>(fraction);
        fraction -= digit;
        text += static_cast<char>('0' + (digit < 0 ? 0 : (digit > 9 ? 9 : digit)));
    }
    return text;
}

// Blanks of a column value: none from 1000, one from 100, two from 10, three below.
std::string_view ColumnBlanks(double rounded) {
    if (rounded >= 1000.0) return "";
    if (rounded >= 100.0) return " ";
    if (rounded >= 10.0) return "  ";
    return "   ";
}

// A panel current sits one column further right.
std::string_view PanelBlanks(double rounded) {
    if (rounded >= 1000.0) return " ";
    if (rounded >= 100.0) return "  ";
    if (rounded >= 10.0) return "   ";
    return "    ";
}

std::string ColumnText(double magnitude, int decimals, bool minus) {
    const int d = ClampDecimals(decimals);
    const double rounded = RoundToDecimals(magnitude, d);
    std::string text(ColumnBlanks(rounded));
    if (minus) text += '-';
    return text + Digits(rounded, d);
}

constexpr int kFirmware1_25 = 1 * 256 + 25;
constexpr uint32_t kSmallestOldPanelRaw = 4;
constexpr double kOldPanelAmpsPerBit = 0.067245119;
constexpr double kOldPanelAmpsOffset = 1.527114967;
constexpr double kPanelAmpsPerBit = 0.125;
constexpr int kPanelDecimals = 2;

// Hundredths of an ampere, to the nearest; a current exactly between two hundredths (every odd raw
// value of the 0.125 A scale) is shown at the lower one, as the panel's users have always seen it:
// 0.375 A reads 0.37.
double RoundPanelCurrent(double amps) {
    const double p = kPowersOfTen[kPanelDecimals];
    return LowWordOfIntegerPart(std::ceil(amps * p - 0.5)) / p;
}

struct FeedbackName {
    int device;
    std::string_view name;
};

constexpr std::array<FeedbackName, 11> kFeedbackNames{{{0, "Quad/MagEnc(rel)"},
                                                       {1, "Integrated Sensor"},
                                                       {2, "Analog Pot/Enc"},
                                                       {4, "Tach"},
                                                       {8, "PulseWidthPos/MagEnc(abs)"},
                                                       {9, "SensorSum"},
                                                       {10, "SensorDiff"},
                                                       {11, "RemoteSensor0"},
                                                       {12, "RemoteSensor1"},
                                                       {14, "No Sensor Selected"},
                                                       {15, "Virtual"}}};

}  // namespace

std::string FixedPointText(int hi, int shift, uint32_t lo, int decimals, double scale, double offset) {
    const uint32_t high = (shift >= 0 && shift < 32) ? static_cast<uint32_t>(hi) << shift : 0u;
    const uint32_t raw = high | lo;
    return ColumnText(raw * scale + offset, decimals, false);
}

std::string ScaledUnsignedText(uint32_t value, int decimals, double scale) {
    return FixedPointText(0, 0, value, decimals, scale, 0.0);
}

std::string SignedScaledText(int32_t raw, int decimals, double scale, double offset) {
    const double magnitude = static_cast<double>(std::llabs(static_cast<long long>(raw)));
    return ColumnText(magnitude * scale + offset, decimals, raw < 0);
}

std::string SignedValueText(double value, int decimals) {
    const double magnitude = std::fabs(value);
    const bool minus = value < 0 && RoundToDecimals(magnitude, ClampDecimals(decimals)) > 0.0;
    return ColumnText(magnitude, decimals, minus);
}

std::string FixedText(int decimals, double value) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

std::string PanelCurrentText(uint32_t raw, int firmware) {
    const bool oldFirmware = firmware < kFirmware1_25;
    if (oldFirmware && raw < kSmallestOldPanelRaw) return " < 1.73";
    const double amps = oldFirmware ? raw * kOldPanelAmpsPerBit + kOldPanelAmpsOffset : raw * kPanelAmpsPerBit;
    const double rounded = RoundPanelCurrent(amps);
    return std::string(PanelBlanks(rounded)) + Digits(rounded, kPanelDecimals);
}

std::string TrimLeft(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? text : text.substr(first);
}

std::string FeedbackDeviceName(int device) {
    for (const FeedbackName& row : kFeedbackNames) {
        if (row.device == device) return std::string(row.name);
    }
    return "Type:" + std::to_string(device);
}

}  // namespace zorv::aldrith::diagnostics::selftest
