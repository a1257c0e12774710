#pragma once

// The self-test report bodies of the two IMU models: state and calibration, temperature and
// counters, orientation, compass, fused heading, quaternion, tilt, raw sensors, faults and, for the
// second model, its stored mounting pose and feature switches.

#include <ostream>

#include <nlohmann/json.hpp>

#include "diagnostics/selftest/self_test_input.h"

namespace zorv::aldrith::diagnostics::selftest {

// Slots 0-11: 0x2000 general status, 0x2040 compass, 0x2080 accelerometer tilt, 0x2140 fused
// heading, 0x2200 yaw/pitch/roll, 0x2240 quaternion, 0x2280 accumulated gyro, 0x2380 and 0x23C0
// (not shown), 0x1C40 gyro, 0x1CC0 magnetometer, 0x1D40 accelerometer. Returns 0.
int FormatTirrelSelfTest(std::ostream& report, FrameSlots frames, const SelfTestDevice& device);

// Slots 0-11 as above, then 12 0x2400 gravity vector, 13 0x2440 faults, 14 0x2480 sticky faults,
// 15 0x20C0 supply voltage. The stored configuration comes from the device's config image.
// Returns 0.
int FormatTirrel2SelfTest(std::ostream& report, FrameSlots frames, const SelfTestDevice& device);

// The mounting pose and feature lines of a decoded configuration document. A group or member of
// an unexpected kind is skipped; a document that cannot be walked at all writes nothing.
void WriteTirrel2StoredConfiguration(std::ostream& report, const nlohmann::json& document);

}  // namespace zorv::aldrith::diagnostics::selftest
