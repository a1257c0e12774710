#pragma once

// Plain records that motor-controller operations fill or take, shared with the C API.

#include <array>

namespace zorv::aldrith::motorcontrol::lowlevel {

// Present faults, by position: the C API packs entry i into bit i.
struct MotControllerFaults {
    static constexpr int kCount = 14;
    std::array<bool, kCount> bits{};
};

// Latched (sticky) faults, by position: the C API packs entry i into bit i.
struct MotControllerStickyFaults {
    static constexpr int kCount = 13;
    std::array<bool, kCount> bits{};
};

struct CurrentLimitConfiguration {
    bool enable = false;
    double currentLimit = 0.0;             // amperes
    double triggerThresholdCurrent = 0.0;  // amperes
    double triggerThresholdTime = 0.0;     // seconds
};

}  // namespace zorv::aldrith::motorcontrol::lowlevel
