#pragma once

namespace zorv::aldrith::sim {

// Gains of one closed-loop slot, in the device's own units: the output is in 1/1023 of full output,
// errors in sensor units, the loop runs once per millisecond.
struct PidGains {
    double kP = 0;
    double kI = 0;
    double kD = 0;
    double kF = 0;
    double integralZone = 0;   // 0: the integral always accumulates
    double maxIntegral = 0;    // 0: not limited
    double peakOutput = 1023;  // |output| limit of the loop
};

// One closed loop stepped every millisecond.
class PidLoop {
public:
    // One step toward `target` from `measured`; feedForwardOf is what kF multiplies. Returns the output
    // in 1/1023 of full output.
    double Step(double target, double measured, double feedForwardOf, const PidGains& gains);
    void Reset();
    // Sets the integral accumulator (the host may preset it).
    void SetIntegral(double value) { integral_ = value; }

    double Error() const { return error_; }
    double Integral() const { return integral_; }
    double Derivative() const { return derivative_; }

private:
    double error_ = 0;
    double integral_ = 0;
    double derivative_ = 0;
    bool started_ = false;
};

// A trapezoidal motion toward a target position, stepped every millisecond: accelerate to the cruise
// velocity, cruise, decelerate to stop on the target. Units: sensor units, per 100 ms, per 100 ms per s.
class TrapezoidProfile {
public:
    // Starts from the present position and velocity.
    void Restart(double position, double velocityPer100Ms);
    void Step(double target, double cruisePer100Ms, double accelPer100MsPerS);

    double Position() const { return position_; }
    double VelocityPer100Ms() const { return velocityPerMs_ * 100.0; }

private:
    double position_ = 0;
    double velocityPerMs_ = 0;
};

}  // namespace zorv::aldrith::sim
