/*
 * Computes one millisecond of a PID loop or of a trapezoidal motion per Step call, so neither
 * takes a time argument. Each object carries its state from step to step, and Reset or Restart
 * begins a new run.
 */
#include "sim/core/closed_loop.h"

#include <algorithm>
#include <cmath>

namespace zorv::aldrith::sim {

double PidLoop::Step(double target, double measured, double feedForwardOf, const PidGains& gains) {
    const double error = target - measured;
    // The first step has no earlier error, so its derivative is 0 instead of a jump.
    derivative_ = started_ ? error - error_ : 0.0;
    error_ = error;
    started_ = true;
    if (gains.integralZone > 0 && std::fabs(error) > gains.integralZone) {
        // Outside the zone the sum is dropped, not held.
        integral_ = 0;
    } else {
        integral_ += error;
    }
    if (gains.maxIntegral > 0) integral_ = std::clamp(integral_, -gains.maxIntegral, gains.maxIntegral);
    const double output = gains.kP * error + gains.kI * integral_ + gains.kD * derivative_ + gains.kF * feedForwardOf;
    // Keeps the peak non-negative, since std::clamp needs its lower bound not above its upper one.
    const double peak = std::clamp(gains.peakOutput, 0.0, 1023.0);
    return std::clamp(output, -peak, peak);
}

void PidLoop::Reset() {
    error_ = 0;
    integral_ = 0;
    derivative_ = 0;
    started_ = false;
}

void TrapezoidProfile::Restart(double position, double velocityPer100Ms) {
    position_ = position;
    velocityPerMs_ = velocityPer100Ms / 100.0;
}

void TrapezoidProfile::Step(double target, double cruisePer100Ms, double accelPer100MsPerS) {
    const double cruise = std::fabs(cruisePer100Ms) / 100.0;             // units per ms
    const double accel = std::fabs(accelPer100MsPerS) / 100.0 / 1000.0;  // units per ms per ms
    const double remaining = target - position_;
    if (cruise <= 0 || accel <= 0) {
        position_ = target;
        velocityPerMs_ = 0;
        return;
    }
    // The fastest speed from which the remaining distance still suffices to stop.
    const double stoppable = std::sqrt(2.0 * accel * std::fabs(remaining));
    // With accel 0.01 and 50 units left, stoppable is sqrt(2 x 0.01 x 50) = 1, so a cruise of 2 is
    // cut to 1.
    const double wanted = std::copysign(std::min(cruise, stoppable), remaining);
    velocityPerMs_ += std::clamp(wanted - velocityPerMs_, -accel, accel);
    const double next = position_ + velocityPerMs_;
    // Arriving (or passing) with little speed left ends the move on the target.
    if ((target - next) * remaining <= 0 && std::fabs(velocityPerMs_) <= accel * 2 + 1e-9) {
        position_ = target;
        velocityPerMs_ = 0;
        return;
    }
    // A pass at higher speed continues; remaining then changes sign and the next steps brake and
    // turn back.
    position_ = next;
}

}  // namespace zorv::aldrith::sim
