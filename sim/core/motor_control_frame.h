#pragma once

#include <cstdint>
#include <optional>

namespace zorv::aldrith::sim {

// The motor controller's main control frame (8 bytes; bit 0 = least significant bit of a byte):
//   bytes 0-2  demand0, signed 24-bit big-endian
//   bytes 3-4, byte 5 bits 7-6   demand1, signed 18-bit
//   byte 5     bit 5 soft limits off, bit 4 voltage compensation, bits 3-0 control mode
//   byte 6     bit 7 limit switches off, bits 6-5 demand1 type, bit 4 check bit, bit 2 inversion type,
//              bits 1-0 neutral mode
//   byte 7     bit 7 sensor phase, bit 6 invert output, bit 5 firmware-version frame off,
//              bit 4 current limit on, bits 3-2 profile slot of PID 1, bits 1-0 profile slot of PID 0
struct MotorControlFrame {
    int32_t demand0 = 0;
    int32_t demand1 = 0;
    int mode = 15;
    int demand1Type = 0;
    int neutralMode = 0;
    bool softLimitsOff = false;
    bool voltageCompensation = false;
    bool limitSwitchesOff = false;
    bool inversionTypeBit = false;
    bool sensorPhase = false;
    bool invertOutput = false;
    bool firmwareFrameOff = false;
    bool currentLimit = false;
    int profileSlot[2] = {0, 0};
};

// Decodes a control frame; nothing when it is shorter than 8 bytes or its check bit is wrong.
std::optional<MotorControlFrame> DecodeMotorControlFrame(const uint8_t* data, uint8_t len);

// Decodes the diagnostic control frame (API part 0x200, protocol diagnostic_control) into the same
// command; nothing when it is shorter than 8 bytes or its check bit is wrong. Inversion and sensor
// phase come from the frame only when its override bits ask, else from `main` (the last main
// control frame, if any). Neutral is coast.
std::optional<MotorControlFrame> DecodeDiagnosticControlFrame(const uint8_t* data, uint8_t len,
                                                              const std::optional<MotorControlFrame>& main);

}  // namespace zorv::aldrith::sim
