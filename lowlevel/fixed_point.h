#pragma once

// Double-to-integer conversions of the device layer's wire values. A value that does not fit the
// device's signed 32-bit field saturates to its nearest end: wrapping to the other end would flip the
// sign the device sees (a large positive gain read back as a large negative one).

#include <cmath>
#include <cstdint>
#include <limits>

namespace zorv::aldrith::lowlevel {

// Truncation toward zero to a signed 32-bit integer; out-of-range values saturate, NaN gives 0.
inline int32_t TruncToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// A fraction of full output (-1..1) as the device's ±1023 scale, clamped to ±1023.
inline int32_t PercentToRaw1023(double fraction) {
    if (fraction > 1.0) return 1023;
    if (fraction < -1.0) return -1023;
    return TruncToInt32(fraction * 1023.0);
}

}  // namespace zorv::aldrith::lowlevel
