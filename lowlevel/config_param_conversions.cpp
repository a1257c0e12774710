/*
 * Converts configuration parameters between the doubles callers work with and 32-bit raw integers.
 * Each direction looks up the parameter number in its own rule table and falls back to a default
 * rule with a factor of 1. A parameter scaled in both directions needs the same factor in both
 * tables, so change them together. Truncation makes a round trip lossy.
 */
#include "lowlevel/config_param_conversions.h"

#include <bit>
#include <limits>

#include "lowlevel/fixed_point.h"
#include "protocol/mot_controller_params.h"

namespace zorv::aldrith::lowlevel {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
namespace param = protocol::mot_controller::param;
using param::kGainScale;

// The order decides the unit of the limits: clamping first takes them in the caller's unit,
// clamping last in raw units.
enum class ToRaw {
    kClampScaleTruncate,  // clamp to [low, high], multiply by scale, truncate
    kScaleTruncateClamp,  // multiply by scale, truncate, clamp to [low, high]
    kFloatBits,           // the IEEE-754 single-precision bit pattern
};

// Infinite limits switch the clamp off; kFloatBits reads neither the scale nor the limits.
struct ToRawRule {
    int param;
    ToRaw kind;
    double scale;
    double low;
    double high;
};

// Parameters not listed are sent truncated.
constexpr ToRawRule kToRawRules[] = {
    {param::kSlotP, ToRaw::kClampScaleTruncate, kGainScale, 0.0, 1023.0},
    {param::kSlotI, ToRaw::kClampScaleTruncate, kGainScale, 0.0, 1023.0},
    {param::kSlotD, ToRaw::kClampScaleTruncate, kGainScale, 0.0, 1023.0},
    {param::kSlotF, ToRaw::kClampScaleTruncate, kGainScale, -512.0, 512.0},
    {param::kSlotPeakOutput, ToRaw::kClampScaleTruncate, param::kOutputScale, 0.0, 1.0},
    {param::kSelectedFeedbackCoefficient, ToRaw::kClampScaleTruncate, param::kFeedbackCoefficientScale, -kInf, kInf},
    {param::kVoltageCompSaturation, ToRaw::kScaleTruncateClamp, param::kVoltScale, 0.0, 65280.0},
    {param::kCurrentLimitTriggerTime, ToRaw::kClampScaleTruncate, param::kTriggerTimeScale, -kInf, kInf},
    {824, ToRaw::kFloatBits, 1.0, -kInf, kInf},
    {825, ToRaw::kFloatBits, 1.0, -kInf, kInf},
    {826, ToRaw::kFloatBits, 1.0, -kInf, kInf},
    {828, ToRaw::kFloatBits, 1.0, -kInf, kInf},
    {829, ToRaw::kFloatBits, 1.0, -kInf, kInf},
    {830, ToRaw::kFloatBits, 1.0, -kInf, kInf},
    {902, ToRaw::kClampScaleTruncate, 256.0, -kInf, kInf},
};
// With this rule 12.7 is sent as 12. Its param of 0 is never compared.
constexpr ToRawRule kToRawDefault{0, ToRaw::kClampScaleTruncate, 1.0, -kInf, kInf};

enum class FromRaw {
    kDivide,       // raw / divisor
    kRampSeconds,  // RampRawToSeconds
};

// The divisor is ignored for kRampSeconds.
struct FromRawRule {
    int param;
    FromRaw kind;
    double divisor;
};

// Parameters not listed are reported as the raw integer. Ramps and output limits (301 to 308) are
// converted by the motor controller's own setters, so they are sent as given but read back scaled.
constexpr FromRawRule kFromRawRules[] = {
    {param::kOpenLoopRamp, FromRaw::kRampSeconds, 1.0},
    {param::kClosedLoopRamp, FromRaw::kRampSeconds, 1.0},
    {param::kNeutralDeadband, FromRaw::kDivide, param::kOutputScale},
    {param::kPeakOutputForward, FromRaw::kDivide, param::kOutputScale},
    {param::kNominalOutputForward, FromRaw::kDivide, param::kOutputScale},
    {param::kPeakOutputReverse, FromRaw::kDivide, param::kOutputScale},
    {param::kNominalOutputReverse, FromRaw::kDivide, param::kOutputScale},
    {param::kSlotPeakOutput, FromRaw::kDivide, param::kOutputScale},
    {param::kSlotP, FromRaw::kDivide, kGainScale},
    {param::kSlotI, FromRaw::kDivide, kGainScale},
    {param::kSlotD, FromRaw::kDivide, kGainScale},
    {param::kSlotF, FromRaw::kDivide, kGainScale},
    {param::kSelectedFeedbackCoefficient, FromRaw::kDivide, param::kFeedbackCoefficientScale},
    {param::kVoltageCompSaturation, FromRaw::kDivide, param::kVoltScale},
    {param::kCurrentLimitTriggerTime, FromRaw::kDivide, param::kTriggerTimeScale},
    {902, FromRaw::kDivide, 256.0},
};
constexpr FromRawRule kFromRawDefault{0, FromRaw::kDivide, 1.0};

template <typename Rule, size_t N>
const Rule& FindRule(const Rule (&rules)[N], const Rule& fallback, int param) {
    // The first match wins, so a second entry for the same parameter would have no effect.
    for (const Rule& rule : rules) {
        if (rule.param == param) return rule;
    }
    return fallback;
}

// Both comparisons are false for NaN, so v itself is returned.
double Clamp(double v, double low, double high) { return v < low ? low : (v > high ? high : v); }

}  // namespace

int32_t ParamValueToRaw(int param, double value) {
    const ToRawRule& rule = FindRule(kToRawRules, kToRawDefault, param);
    switch (rule.kind) {
        case ToRaw::kFloatBits:
            // Narrowing to float comes first because bit_cast needs equal sizes. For example, 1.0
            // becomes 0x3F800000, or 1065353216.
            return std::bit_cast<int32_t>(static_cast<float>(value));
        case ToRaw::kScaleTruncateClamp:
            // The limits apply to the scaled integer, so a negative voltage ends up as 0.
            return static_cast<int32_t>(Clamp(TruncToInt32(value * rule.scale), rule.low, rule.high));
        case ToRaw::kClampScaleTruncate:
            break;
    }
    // NaN passes the clamp unchanged and truncates to 0.
    return TruncToInt32(Clamp(value, rule.low, rule.high) * rule.scale);
}

double ParamRawToValue(int param, int32_t raw) {
    const FromRawRule& rule = FindRule(kFromRawRules, kFromRawDefault, param);
    if (rule.kind == FromRaw::kRampSeconds) return RampRawToSeconds(raw);
    // The double divisor keeps the fraction: for parameter 902, raw 384 gives 384 / 256.0 = 1.5.
    return raw / rule.divisor;
}

double RampRawToSeconds(int raw) {
    // Zero would divide by zero below and negatives would give a negative time, so both read as 0
    // seconds.
    if (raw < 1) return 0.0;
    // Time falls as raw rises: 1023 gives 1 / 100 = 0.01 s, while 1 gives 10.23 s.
    return 1.0 / (raw / 1023.0 * 100.0);
}

}  // namespace zorv::aldrith::lowlevel
