#pragma once

// The IO board's self-test report body: supply, LED output duty cycles, quadrature input and pin
// states, the four PWM inputs, quadrature auto-zero settings and the robot-lock flag.

#include <ostream>

#include "diagnostics/selftest/self_test_input.h"

namespace zorv::aldrith::diagnostics::selftest {

// Slots, in this order: 0x1400, 0x1440, then the PWM inputs 0x1480, 0x14C0, 0x1500, 0x1540.
// Returns 0, or -124 when slot 0 or 1 is missing (the report is still written as far as the
// frames allow).
int FormatGantrelSelfTest(std::ostream& report, FrameSlots frames, const SelfTestDevice& device);

}  // namespace zorv::aldrith::diagnostics::selftest
