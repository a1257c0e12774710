#pragma once

// The IMU's general-status frame (0x2000) as the self-test report reads it, with the names of its
// states and calibration modes.

#include <cstdint>
#include <string>
#include <string_view>

namespace zorv::aldrith::diagnostics::selftest {

enum class TirrelState : int { NoComm = 0, Initializing = 1, Ready = 2, UserCalibration = 3 };

struct TirrelGeneralStatus {
    TirrelState state = TirrelState::NoComm;
    int calibrationMode = 0;
    int calibrationError = 0;  // signed 4 bits
    bool biasing = false;
    std::string_view description;
    float temperature = 0.0f;  // degrees Celsius
    int upTimeSeconds = 0;
    int noMotionBiasCount = 0;
    int temperatureCompensationCount = 0;
    bool inCalibration = false;
};

void DecodeTirrelGeneralStatus(const uint8_t data[8], TirrelGeneralStatus& status);

// "NoComm", "Initializing", "Ready", "UserCalibration", any other "Unknown".
std::string TirrelStateName(int state);
// The calibration mode's name; "Unknown" for a mode without one.
std::string TirrelCalModeName(int mode);

}  // namespace zorv::aldrith::diagnostics::selftest
