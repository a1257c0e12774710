#pragma once

// The self-test report bodies of the power-distribution panel (channel currents, battery,
// temperature, faults) and of the pneumatics module (compressor, solenoids, supply). Both devices
// speak the older status-frame set; every writer only reads its frames and returns 0.

#include <cstdint>
#include <ostream>

namespace zorv::aldrith::diagnostics::selftest {

// Channels 0-5 (frame 0x1400), 6-11 (0x1440) and 12-15 with battery and temperature (0x1480).
int WriteKmbChannels0To5(std::ostream& report, const uint8_t frame[8], int major, int minor);
int WriteKmbChannels6To11(std::ostream& report, const uint8_t frame[8], int major, int minor);
int WriteKmbChannels12To15(std::ostream& report, const uint8_t frame[8], int major, int minor);
// The panel's fault bits (frame 0x1640).
int WriteKmbFaults(std::ostream& report, const uint8_t frame[8]);

// The pneumatics module's general status (first frame, 0x1400) and solenoid faults (second frame,
// 0x1440).
int WriteVxmStatus(std::ostream& report, const uint8_t first[8], const uint8_t second[8], int major, int minor);

}  // namespace zorv::aldrith::diagnostics::selftest
