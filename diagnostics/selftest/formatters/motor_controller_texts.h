#pragma once

// The short texts of the motor-controller self-test report: names of control modes and of the
// motion-profile output, the output as a percentage and in volts, the arbitrary feed-forward, and
// what the motor leads carry.

#include <cstdint>
#include <string>

namespace zorv::aldrith::diagnostics::selftest {

// The name of a control mode; the empty text for a mode without one.
std::string ControlModeName(int mode);

// "Enabled" (1), "Hold" (2), any other "Disabled".
std::string MotionProfileOutputName(int state);

// An output of full scale 1023 as a percentage with two decimals, e.g. "50.04%".
std::string OutputPercentText(int32_t raw);

// The output in volts at the given bus voltage, e.g. " [6.00 V]".
std::string AppliedVoltsText(int32_t raw, double busVolts);

// A trajectory's feed-forward byte (-127..127 of full output) as a percentage.
std::string ArbFeedFwdPercentText(int32_t value);

// What the motor leads carry (brushed) or which way the motor drives (brushless).
std::string MotorLeadsText(int32_t output, bool inverted, bool brake, bool brushless, double busVolts);

}  // namespace zorv::aldrith::diagnostics::selftest
