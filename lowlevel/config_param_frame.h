#pragma once

// The 8-byte frame of the numbered-parameter protocol. One layout serves the set frame, the get
// request and the response: 12-bit parameter number, 4-bit ordinal, 32-bit big-endian value,
// byte 6 zero, sub-value in byte 7.

#include <cstdint>

namespace zorv::aldrith::lowlevel {

struct ConfigParamFrame {
    static constexpr int kLength = 8;

    uint32_t param = 0;    // 12 bits
    uint32_t ordinal = 0;  // 4 bits
    int32_t value = 0;
    uint8_t subValue = 0;

    // Parameter and ordinal are cut to their field widths; the caller rejects ordinals above 15.
    void Encode(uint8_t out[kLength]) const;
    static ConfigParamFrame Decode(const uint8_t data[kLength]);
};

}  // namespace zorv::aldrith::lowlevel
