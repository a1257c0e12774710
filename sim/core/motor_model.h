#pragma once

namespace zorv::aldrith::sim {

// A first-order model of a motor and its load: the applied voltage sets the speed the shaft settles
// at, and the shaft approaches it with one time constant. Good enough for closed loops to behave like
// closed loops; not a torque model.
class MotorModel {
public:
    struct Characteristics {
        double freeSpeedRps = 100.0;   // at the nominal voltage, unloaded
        double stallCurrentA = 100.0;  // at the nominal voltage
        double nominalVolts = 12.0;
        double timeConstantS = 0.05;  // driven
        double coastTimeConstantS = 0.5;
        double brakeTimeConstantS = 0.02;
    };

    enum class Neutral { kCoast, kBrake };

    MotorModel() = default;
    explicit MotorModel(const Characteristics& c) : c_(c) {}

    // Advances by dtS with `output` (-1..1, the fraction of the bus voltage applied).
    void Drive(double output, double busVolts, double dtS);
    // Advances by dtS with the output stage off.
    void Idle(Neutral neutral, double dtS);

    // The fraction (0..0.95) of the free speed the load takes away.
    void SetLoad(double fraction);
    void SetPosition(double rotations) { positionRot_ = rotations; }

    double PositionRotations() const { return positionRot_; }
    double VelocityRps() const { return velocityRps_; }
    // Signed current through the windings; positive while driving forward.
    double StatorCurrentA() const { return statorA_; }
    // Current drawn from the supply (never negative: braking energy is not returned).
    double SupplyCurrentA() const { return supplyA_; }
    double AppliedOutput() const { return output_; }
    double Load() const { return load_; }
    const Characteristics& Spec() const { return c_; }

private:
    // Moves the velocity toward `target` with time constant tauS over dtS, integrating the position.
    void Approach(double target, double tauS, double dtS);

    Characteristics c_;
    double load_ = 0.0;
    double positionRot_ = 0.0;
    double velocityRps_ = 0.0;
    double statorA_ = 0.0;
    double supplyA_ = 0.0;
    double output_ = 0.0;
};

}  // namespace zorv::aldrith::sim
