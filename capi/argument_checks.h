#pragma once

// The checks every C family applies to its arguments before anything is stored or sent.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zorv::aldrith::capi {

// True when no pointer is null.
template <typename... Pointers>
constexpr bool AllPresent(const Pointers*... pointers) {
    return ((pointers != nullptr) && ...);
}

// True when every value is finite: a NaN or an infinity in a trajectory point would drive a motor at
// full output.
template <typename... Values>
bool AllFinite(Values... values) {
    return (std::isfinite(static_cast<double>(values)) && ...);
}

// A status-frame period in ms as the device takes it: 0..255, clamped (keeping only the low byte
// would turn 256 into 0, which devices read as the fastest rate).
constexpr uint8_t ClampStatusFramePeriodMs(int32_t periodMs) {
    return static_cast<uint8_t>(std::clamp<int32_t>(periodMs, 0, 255));
}

}  // namespace zorv::aldrith::capi
