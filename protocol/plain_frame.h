#pragma once

// A frame sent as it stands to one device: its API part (the device's own ID gives the rest) and its
// data. The blinks of the families that blink without the diagnostic transport, and the IMU's
// calibration request, are such frames. Header-only.

#include <cstdint>

namespace zorv::aldrith::protocol {

struct PlainFrame {
    uint32_t apiPart;  // the manufacturer bits, when given, are the device's own
    uint8_t length;
    uint8_t data[8];
};

}  // namespace zorv::aldrith::protocol
