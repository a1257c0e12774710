#pragma once

// Report lines about one sensor input, shared by several device kinds: position and velocity of a
// quadrature or pulse input, the tachometer reading of a pulse period, and the integrated magnetic
// sensor's position block with its magnet strength.

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

namespace zorv::aldrith::diagnostics::selftest {

// "Pos: <pos>u   |   Vel: <vel>u/100ms", each value times eight when its flag is set.
std::string PosVelText(int64_t position, int64_t velocity, bool positionTimes8, bool velocityTimes8);

// The period of a pulse input (units of 0.256 us) and what it gives as a tachometer.
void WriteTachometerLines(std::ostream& report, uint32_t period);

// The two magnet lines for a strength of 0..3; the second is empty when it cannot be determined.
std::array<std::string, 2> MagnetStrengthLines(int strength);

// Position, velocity and absolute position of a magnetic sensor, what happens to the position on a
// power cycle, and (with showMagnet) the magnet strength.
void WriteSensorPositionLines(std::ostream& report, const std::string& positionText, const std::string& velocityText,
                              const std::string& absoluteText, int startupStrategy, bool absoluteSigned,
                              int magnetStrength, bool showMagnet);

}  // namespace zorv::aldrith::diagnostics::selftest
