/*
 * Turns raw motor-controller numbers into the short strings of the report. The numeric texts share
 * one path: the value is multiplied by a factor built from full scale 1023 or 127, written with
 * two decimals, stripped of its left padding and given its unit. No state is kept between calls,
 * so the order of calls is free.
 */
#include "diagnostics/selftest/formatters/motor_controller_texts.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "diagnostics/selftest/number_text.h"

namespace zorv::aldrith::diagnostics::selftest {

namespace {

struct ModeName {
    int mode;
    std::string_view name;
};

// The mode numbers have gaps (4 and 8, for example), so the table is searched by number and cannot
// be indexed.
constexpr std::array<ModeName, 10> kModeNames{{
    {0, "PercentOutput"},
    {1, "Pos Closed Loop"},
    {2, "Vel Closed Loop"},
    {3, "Current Closed Loop"},
    {5, "Follower"},
    {6, "Motion Profile"},
    {7, "Motion Glide"},
    {10, "Motion Profile Arc"},
    {13, "Music Tone"},
    {15, "No Drive"},
}};

constexpr double kFullScale = 1023.0;
constexpr int32_t kFeedFwdFullScale = 127;
constexpr int kDecimals = 2;

std::string Trimmed(int32_t raw, double scale) { return TrimLeft(SignedScaledText(raw, kDecimals, scale, 0.0)); }

const char* TrueFalse(bool v) { return v ? "T" : "F"; }

}  // namespace

std::string ControlModeName(int mode) {
    for (const ModeName& row : kModeNames) {
        if (row.mode == mode) return std::string(row.name);
    }
    return {};
}

std::string MotionProfileOutputName(int state) {
    switch (state) {
        case 1:
            return "Enabled";
        case 2:
            return "Hold";
        default:
            return "Disabled";
    }
}

std::string OutputPercentText(int32_t raw) { return Trimmed(raw, 100.0 / kFullScale) + "%"; }

std::string AppliedVoltsText(int32_t raw, double busVolts) {
    const double bus = static_cast<float>(busVolts);
    return " [" + Trimmed(raw, bus / kFullScale) + " V]";
}

std::string ArbFeedFwdPercentText(int32_t value) {
    // Clamping keeps the percentage within -100 to 100: a byte of -128 counts as -127.
    return Trimmed(std::clamp(value, -kFeedFwdFullScale, kFeedFwdFullScale), 100.0 / kFeedFwdFullScale) + "%";
}

std::string MotorLeadsText(int32_t output, bool inverted, bool brake, bool brushless, double busVolts) {
    // Inversion swaps the two direction words. A zero output names both directions, and neither
    // brake nor busVolts plays a part here.
    if (brushless) {
        const std::string positive = inverted ? "clockwise" : "counter-clockwise";
        const std::string negative = inverted ? "counter-clockwise" : "clockwise";
        const std::string head = std::string("Inverted: ") + TrueFalse(inverted) + "  |  " + "Drive Direction:";
        if (output > 0) return head + positive + " (positive).";
        if (output < 0) return head + negative + " (negative).";
        return head + positive + " (positive), " + negative + " (negative).";
    }
    // The magnitude is enough, because the lead that shows the volts carries the sign: output -512
    // at 12 V puts about 6 V on M- when not inverted.
    const std::string volts = Trimmed(std::abs(output), busVolts / kFullScale);
    if (output > 0) {
        return inverted ? "Motor Leads (Inverted): M+: 0 V  M-: " + volts + "V"
                        : "Motor Leads: M+: " + volts + " V  M-: 0 V";
    }
    if (output < 0) {
        return inverted ? "Motor Leads (Inverted): M+: " + volts + " V  M-: 0 V"
                        : "Motor Leads: M+:0 V  M-: " + volts + "V";
    }
    // At zero output the brake setting decides between both leads held at 0 V and both leads off.
    return std::string(inverted ? "Motor Leads (Inverted):" : "Motor Leads:") +
           (brake ? " M+: 0 V    M-: 0 V" : " M+/M- off");
}

}  // namespace zorv::aldrith::diagnostics::selftest
