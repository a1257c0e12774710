/*
 * Turns configuration values into the raw integers a device stores, and back: fixed point with 22
 * fraction bits, fractions of 1023, ramp rates and 1/4096 rotations. Each encoder deals with NaN
 * and the range before its cast, because casting a double that the integer type cannot hold is
 * undefined behaviour. The fixed-point encoders and their Fits checks share RoundFixed22, and the
 * rotation pair shares RoundedRotation4096, so a check and its conversion round alike.
 */
#include "diagnostics/config2/fields/value_conversions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace zorv::aldrith::diagnostics::config2 {

namespace {

constexpr double kFixed22 = 4194304.0;  // 2^22
constexpr double kFixed23 = 8388608.0;  // 2^23
constexpr uint64_t kU32Max = std::numeric_limits<uint32_t>::max();
constexpr uint64_t kI32Magnitude = uint64_t{1} << 31;

// |x| * 2^22 rounded with halves up, for 0 <= magnitude < 2^11 (beyond that nothing fits 32 bits).
std::optional<uint64_t> RoundFixed22(double magnitude) {
    // The negated comparison refuses NaN as well; the upper bound keeps both products below 2^34,
    // well inside uint64_t.
    if (!(magnitude >= 0.0) || magnitude >= 2048.0) return std::nullopt;
    const auto whole = static_cast<uint64_t>(magnitude * kFixed22);
    // The lowest bit of floor(x * 2^23) is the first bit that floor(x * 2^22) drops: for x = 3 /
    // 2^23, whole is 1, half is 3 and the result is 2.
    const auto half = static_cast<uint64_t>(magnitude * kFixed23);
    return whole + (half & 1u);
}

}  // namespace

uint32_t ToFixed22(double x) {
    if (std::isnan(x) || x < 0.0) return 0;
    const auto rounded = RoundFixed22(x);
    return static_cast<uint32_t>(rounded ? std::min(*rounded, kU32Max) : kU32Max);
}

int32_t ToFixed22Signed(double x) {
    if (std::isnan(x)) return 0;
    const auto rounded = RoundFixed22(std::fabs(x)).value_or(kI32Magnitude);
    // 2^31 fits only below zero, so each sign has its own limit: 512.0 gives 2147483647 and -512.0
    // gives -2147483648.
    if (x >= 0.0) return static_cast<int32_t>(std::min(rounded, kI32Magnitude - 1));
    return static_cast<int32_t>(-static_cast<int64_t>(std::min(rounded, kI32Magnitude)));
}

bool Fixed22Fits(double x) {
    if (std::isnan(x)) return false;
    if (x < 0.0) return true;
    const auto rounded = RoundFixed22(x);
    return rounded && *rounded <= kU32Max;
}

bool Fixed22SignedFits(double x) {
    const auto rounded = RoundFixed22(std::fabs(x));
    return rounded && *rounded <= (x < 0.0 ? kI32Magnitude : kI32Magnitude - 1);
}

uint32_t ToRaw1023(double x) {
    if (std::isnan(x) || x < 0.0) return 0;
    if (x > 1.0) return 1023;
    return static_cast<uint32_t>(x * 1023.0 + 0.5);
}

double FromRaw1023(uint32_t raw) { return std::min(raw, 1023u) / 1023.0; }

int32_t ToRawSigned1023(double x) {
    if (std::isnan(x)) return 0;
    if (x < -1.0) return -1023;
    if (x > 1.0) return 1023;
    const double t = x * 1023.0;
    // The cast truncates toward zero, so the half is added away from zero: -0.5 gives -511.5, then
    // -512.
    return static_cast<int32_t>(t < 0.0 ? t - 0.5 : t + 0.5);
}

double FromRawSigned1023(int32_t raw) { return std::clamp(raw, -1023, 1023) / 1023.0; }

uint32_t RampSecondsToRaw(double seconds) {
    if (!(seconds > 0.0)) return 0;
    const double rate = 1023.0 / (seconds * 100.0);
    // A ramp longer than 10.23 s would truncate to 0, the value for no ramp, so it becomes 1.
    if (rate < 1.0) return 1;
    if (!(rate < 4294967296.0)) return static_cast<uint32_t>(kU32Max);
    // 0.5 s gives 20.46 and is stored as 20, which RampRawToSecondsTrunc turns back into 0.511 s.
    return static_cast<uint32_t>(rate);
}

double RampRawToSecondsTrunc(double raw) {
    if (raw == 0.0) return 0.0;
    const double ms = 1023.0 / (100.0 * raw) * 1000.0;
    // NaN has to be caught before the clamp, which would pass it on to the cast.
    if (std::isnan(ms)) return 0.0;
    const double bounded = std::clamp(ms, -2147483648.0, 2147483647.0);
    return static_cast<int32_t>(bounded) * 0.001;
}

namespace {
constexpr double kUnitsPerDegree = 4096.0 / 360.0;
constexpr double kDegreesPerUnit = 360.0 / 4096.0;

// round() takes halves away from zero on both sides of 0.
double RoundedRotation4096(double degrees) { return std::round(degrees * kUnitsPerDegree); }
}  // namespace

int32_t DegreesToRotation4096(double degrees) {
    const double units = RoundedRotation4096(degrees);
    if (std::isnan(units)) return 0;
    return static_cast<int32_t>(std::clamp(units, -2147483648.0, 2147483647.0));
}

bool DegreesToRotation4096Fits(double degrees) {
    const double units = RoundedRotation4096(degrees);
    // NaN fails both comparisons and so does not fit.
    return units >= -2147483648.0 && units <= 2147483647.0;
}

double Rotation4096ToDegrees(int32_t raw) { return raw * kDegreesPerUnit; }

}  // namespace zorv::aldrith::diagnostics::config2
