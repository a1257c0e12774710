#pragma once

// The motor controllers' self-test report body: enable state, control mode and output, motor
// leads, both PID loops, each sensor input, the motion-profile executor, the accessory port, limit
// switches, the integrated sensor, the fault block, currents, voltage and temperatures, two stored
// configuration values and the robot-lock flag. It only reads its inputs.

#include <cstddef>
#include <ostream>

#include "diagnostics/selftest/self_test_input.h"

namespace zorv::aldrith::diagnostics::selftest {

// The slots, in the collector's order (API parts without the manufacturer bits).
enum MotorControllerSlot : size_t {
    kMcGeneral = 0,             // 0x01C0
    kMcFeedback0 = 1,           // 0x1440
    kMcQuadrature = 2,          // 0x1480
    kMcAnalogTempVbat = 3,      // 0x14C0
    kMcPulseWidth = 4,          // 0x15C0
    kMcMotionProfile = 5,       // 0x1600
    kMcTrajectory0 = 6,         // 0x1640
    kMcAccessoryPort = 7,       // 0x1680
    kMcFeedback1 = 8,           // 0x16C0
    kMcPidLoop0 = 9,            // 0x1700
    kMcPidLoop1 = 10,           // 0x1740
    kMcTrajectory1 = 11,        // 0x1C00
    kMcCurrents = 12,           // 0x1240
    kMcSecondFaults = 13,       // 0x1280
    kMcIntegratedSensor = 14,   // 0x2500
    kMcTemperatures = 15,       // 0x2540
    kMcMusicFrequency = 16,     // 0x1000
    kMotorControllerSlotCount = 17,
};

// Appends the report body. integratedSensor: the model is the brushless one with the integrated
// sensor; a device that is neither that nor the other family's controller (by the ID word) gets the
// quadrature and analog blocks too. Missing frames leave their blocks out. Returns 0.
int FormatMotorControllerSelfTest(std::ostream& report, FrameSlots frames, const SelfTestDevice& device,
                                  bool integratedSensor);

}  // namespace zorv::aldrith::diagnostics::selftest
