#pragma once

// The 8-byte config-parameter frame as the simulated devices read and write it. One layout serves the
// set frame, the get request and the response:
//   byte 0     parameter bits 11-4
//   byte 1     bits 7-4 parameter bits 3-0, bits 3-0 ordinal
//   bytes 2-5  value, signed 32-bit big-endian
//   byte 6     0
//   byte 7     sub-value

#include <cstdint>

#include "protocol/frame_codec.h"

namespace zorv::aldrith::sim {

struct ConfigParam {
    uint32_t param = 0;    // 0..4095
    uint32_t ordinal = 0;  // 0..15
    int32_t value = 0;
    uint8_t subValue = 0;

    bool operator==(const ConfigParam&) const = default;
};

inline constexpr uint8_t kConfigParamFrameLength = 8;

// Decodes a frame; a short frame reads as if padded with zeros.
inline ConfigParam DecodeConfigParam(const uint8_t* data, uint8_t len) {
    uint8_t bytes[kConfigParamFrameLength] = {};
    for (uint8_t i = 0; i < len && i < kConfigParamFrameLength; ++i) bytes[i] = data[i];
    namespace codec = protocol::codec;
    return ConfigParam{(uint32_t{bytes[0]} << 4) | codec::Bits(bytes[1], 4, 4), codec::Bits(bytes[1], 0, 4),
                       codec::ReadS(bytes, 2, 4), bytes[7]};
}

inline void EncodeConfigParam(const ConfigParam& p, uint8_t (&data)[kConfigParamFrameLength]) {
    namespace codec = protocol::codec;
    data[0] = static_cast<uint8_t>((p.param >> 4) & 0xFF);
    data[1] = static_cast<uint8_t>(((p.param & 0xF) << 4) | (p.ordinal & 0xF));
    codec::Write(data, 2, 4, static_cast<uint32_t>(p.value));
    data[6] = 0;
    data[7] = p.subValue;
}

}  // namespace zorv::aldrith::sim
