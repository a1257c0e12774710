#pragma once

// How often each status frame is expected to arrive, by canonical arbitration ID: the device number
// dropped, motor-controller frames with their device-type byte cleared, and the frames of an IMU
// reached through a motor controller folded into the IMU family.

#include <cstdint>

namespace zorv::aldrith::platform::can {

// The canonical form of an arbitration ID under which its expected period is listed.
uint32_t CanonicalStatusFrameId(uint32_t arbId);

// Expected period in ms of the status frame with this (any, not only canonical) ID; 0 when the
// frame has no expectation or is not listed.
uint8_t ExpectedStatusFramePeriodMs(uint32_t arbId);

}  // namespace zorv::aldrith::platform::can
