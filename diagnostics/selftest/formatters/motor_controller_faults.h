#pragma once

// The fault block of the motor-controller self-test report: the faults of the general frame with
// their sticky copies, the second fault set of newer firmware, and the explanation of the most
// serious supply fault shown.

#include <cstdint>
#include <string>

namespace zorv::aldrith::diagnostics::selftest {

// The block's text (empty when no fault is shown). general = 0x01C0, feedback0 = 0x1440,
// feedback1 = 0x16C0, secondFaults = 0x1280; any of them may be null. The first table needs the
// general and feedback0 frames, the second the secondFaults frame.
std::string MotorControllerFaultText(const uint8_t* general, const uint8_t* feedback0, const uint8_t* feedback1,
                                     const uint8_t* secondFaults);

}  // namespace zorv::aldrith::diagnostics::selftest
