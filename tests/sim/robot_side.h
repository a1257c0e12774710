#pragma once

// The robot side of the motor controllers' frames, built here from the frame format as the host
// builds them, for driving the simulated devices in tests.

#include <cstdint>
#include <vector>

#include "protocol/frame_codec.h"

namespace zorv::aldrith::testing_support {

// The check bit the host writes into byte 6 bit 4 of a main control frame.
inline void ApplyHostCheckBit(uint8_t (&d)[8]) {
    static constexpr uint8_t kTable[16] = {1, 0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 0, 1, 0, 0};
    const uint8_t x = d[0] ^ d[1] ^ d[2] ^ d[3] ^ d[4] ^ d[5] ^ (d[6] & 0xEF) ^ d[7] ^ 0x4D;
    d[6] = static_cast<uint8_t>((d[6] & 0xEF) | (kTable[(x ^ (x >> 4)) & 0x0F] << 4));
}

struct ControlCommand {
    int mode = 15;
    int32_t demand0 = 0;
    int neutralMode = 0;
    bool invert = false;
    bool sensorPhase = false;
    bool firmwareFrameOff = false;
    bool limitSwitchesOff = false;
    int slot0 = 0;
    int slot1 = 0;
    bool voltageCompensation = false;
};

inline std::vector<uint8_t> ControlFrame(const ControlCommand& c) {
    namespace codec = protocol::codec;
    uint8_t d[8] = {};
    codec::Write(d, 0, 3, static_cast<uint32_t>(c.demand0));
    codec::SetBits(d[5], 0, 4, static_cast<uint32_t>(c.mode));
    codec::SetBits(d[5], 4, 1, c.voltageCompensation ? 1 : 0);
    codec::SetBits(d[6], 0, 2, static_cast<uint32_t>(c.neutralMode));
    codec::SetBits(d[6], 7, 1, c.limitSwitchesOff ? 1 : 0);
    codec::SetBits(d[7], 7, 1, c.sensorPhase ? 1 : 0);
    codec::SetBits(d[7], 6, 1, c.invert ? 1 : 0);
    codec::SetBits(d[7], 5, 1, c.firmwareFrameOff ? 1 : 0);
    codec::SetBits(d[7], 0, 2, static_cast<uint32_t>(c.slot0));
    codec::SetBits(d[7], 2, 2, static_cast<uint32_t>(c.slot1));
    ApplyHostCheckBit(d);
    return std::vector<uint8_t>(d, d + 8);
}

// A config-parameter set or get frame.
inline std::vector<uint8_t> ParamFrame(uint32_t param, uint32_t ordinal, int32_t value, uint8_t subValue) {
    std::vector<uint8_t> d(8, 0);
    d[0] = static_cast<uint8_t>(param >> 4);
    d[1] = static_cast<uint8_t>(((param & 15) << 4) | (ordinal & 15));
    protocol::codec::Write(d.data(), 2, 4, static_cast<uint32_t>(value));
    d[7] = subValue;
    return d;
}

}  // namespace zorv::aldrith::testing_support
