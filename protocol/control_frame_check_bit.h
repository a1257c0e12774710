#pragma once

// The check bit of the motor controllers' main control frame (byte 6, bit 4). Header-only: the
// host computes it before a frame is stored and sent, the simulated controllers verify it.

#include <cstdint>

#include "protocol/arbitration_id.h"
#include "protocol/mot_controller_frames.h"

namespace zorv::aldrith::protocol {

inline constexpr uint8_t kControlFrameCheckBitMask = 0x10;

// The main control frame of both motor-controller families, any device number.
constexpr bool CarriesControlFrameCheckBit(uint32_t arbId) {
    namespace mc = mot_controller;
    const uint32_t frame = arbId & ~arbid::kDeviceNumberMask;
    return frame == (mc::kFamilyBase | mc::api::kMainControl) ||
           frame == (mc::kPellanFamilyBase | mc::api::kMainControl);
}

// The check bit's value for the eight data bytes; byte 6 bit 4 itself does not take part.
constexpr bool ControlFrameCheckBit(const uint8_t* data) {
    // By the folded nibble: a fixed table that is part of the frame format, not a parity.
    constexpr uint8_t kTable[16] = {1, 0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 0, 1, 0, 0};
    uint8_t x = 0x4D;
    for (int i = 0; i < 8; ++i) x ^= i == 6 ? static_cast<uint8_t>(data[i] & ~kControlFrameCheckBitMask) : data[i];
    return kTable[(x ^ (x >> 4)) & 0x0F] != 0;
}

}  // namespace zorv::aldrith::protocol
