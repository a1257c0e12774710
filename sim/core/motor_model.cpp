#include "sim/core/motor_model.h"

#include <algorithm>
#include <cmath>

namespace zorv::aldrith::sim {

void MotorModel::Drive(double output, double busVolts, double dtS) {
    output_ = std::clamp(std::isfinite(output) ? output : 0.0, -1.0, 1.0);
    const double volts = std::isfinite(busVolts) ? std::max(busVolts, 0.0) : 0.0;
    const double drive = output_ * volts / c_.nominalVolts;  // fraction of the nominal voltage
    Approach(drive * c_.freeSpeedRps * (1.0 - load_), c_.timeConstantS, dtS);
    // What the back-EMF leaves of the drive voltage pushes the current through the windings.
    statorA_ = (drive - velocityRps_ / c_.freeSpeedRps) * c_.stallCurrentA;
    supplyA_ = std::max(0.0, statorA_ * output_);
}

void MotorModel::Idle(Neutral neutral, double dtS) {
    output_ = 0.0;
    supplyA_ = 0.0;
    if (neutral == Neutral::kBrake) {
        // The shorted windings carry the braking current.
        Approach(0.0, c_.brakeTimeConstantS, dtS);
        statorA_ = -velocityRps_ / c_.freeSpeedRps * c_.stallCurrentA;
    } else {
        Approach(0.0, c_.coastTimeConstantS * (1.0 - load_), dtS);
        statorA_ = 0.0;
    }
}

void MotorModel::SetLoad(double fraction) { load_ = std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 0.95); }

void MotorModel::Approach(double target, double tauS, double dtS) {
    if (!(dtS > 0)) return;
    const double before = velocityRps_;
    // At the target already (a controller at rest): the same result without the exponential, which
    // the engine would otherwise compute for every idle device every millisecond.
    if (before == target) {
        positionRot_ += target * dtS;
        return;
    }
    velocityRps_ = target + (before - target) * std::exp(-dtS / tauS);
    positionRot_ += 0.5 * (before + velocityRps_) * dtS;
}

}  // namespace zorv::aldrith::sim
