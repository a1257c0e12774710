#pragma once

// The magnetic encoder's self-test report body: position, velocity and absolute position in the
// device's own units, its start-up behaviour, magnet strength, supply, lock and enable flags and
// its fault table.

#include <ostream>

#include "diagnostics/selftest/self_test_input.h"

namespace zorv::aldrith::diagnostics::selftest {

// Slots, in this order: 0x1400 motion, 0x1440 health, 0x1480 (not shown), 0x2480 unit code,
// 0x24C0 coefficient and time base. Returns 0.
int FormatVortiskSelfTest(std::ostream& report, FrameSlots frames, const SelfTestDevice& device);

}  // namespace zorv::aldrith::diagnostics::selftest
