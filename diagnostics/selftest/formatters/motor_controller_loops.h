#pragma once

// The closed-loop blocks of the motor-controller self-test report: the PID frames in either of
// their two layouts, the heading of each PID loop, and the active trajectory of a motion profile.

#include <cstdint>
#include <ostream>
#include <string>

namespace zorv::aldrith::diagnostics::selftest {

struct PidValues {
    int64_t error = 0;
    int64_t derivative = 0;
    int64_t accumulator = 0;
};

// A PID frame (0x1700 or 0x1740) in the layout that the PID-1 sensor frame (0x16C0) selects.
PidValues DecodePidFrame(const uint8_t sensor1Frame[8], const uint8_t pidFrame[8]);

// The title, then the feedback device, the sensor text and the slot select, each when known
// (a negative device or slot, an empty text, is left out).
void WritePidHeader(std::ostream& report, const std::string& title, int slotSelect, int feedbackDevice,
                    const std::string& sensorText);

// "  Err: ... u   |   iacc: ... u-ms   |   derr: ... u/ms".
void WritePidValues(std::ostream& report, const PidValues& values);

// Targets, feed-forward, validity and (when known) the PID slot of a trajectory frame.
void WriteTrajectoryLines(std::ostream& report, const uint8_t frame[8], int slot);

}  // namespace zorv::aldrith::diagnostics::selftest
