#pragma once

// The 8-byte frame of the numbered-parameter protocol, as the device layer and the simulated devices
// both read and write it. One layout serves the set frame, the get request and the response:
//   byte 0     parameter bits 11-4
//   byte 1     bits 7-4 parameter bits 3-0, bits 3-0 ordinal
//   bytes 2-5  value, signed 32-bit big-endian
//   byte 6     0
//   byte 7     sub-value

#include <cstddef>
#include <cstdint>

#include "protocol/bit_field.h"

namespace zorv::aldrith::protocol {

namespace config_param {
inline constexpr BitField kParam{0, 7, 12, false};
inline constexpr BitField kOrdinal{1, 3, 4, false};
inline constexpr BitField kValue{2, 7, 32, true};
inline constexpr BitField kSubValue{7, 7, 8, false};
}  // namespace config_param

struct ConfigParamFrame {
    static constexpr int kLength = 8;

    uint32_t param = 0;    // 12 bits
    uint32_t ordinal = 0;  // 4 bits
    int32_t value = 0;
    uint8_t subValue = 0;

    bool operator==(const ConfigParamFrame&) const = default;

    // Parameter and ordinal are cut to their field widths (not saturated): the caller rejects ordinals
    // above 15, and a parameter number is never wider than its field.
    constexpr void Encode(uint8_t out[kLength]) const {
        for (int i = 0; i < kLength; ++i) out[i] = 0;
        WriteField(out, config_param::kParam, param & 0xFFFu);
        WriteField(out, config_param::kOrdinal, ordinal & 0xFu);
        WriteField(out, config_param::kValue, value);
        WriteField(out, config_param::kSubValue, subValue);
    }

    static constexpr ConfigParamFrame Decode(const uint8_t data[kLength]) {
        return ConfigParamFrame{static_cast<uint32_t>(ReadField(data, config_param::kParam)),
                                static_cast<uint32_t>(ReadField(data, config_param::kOrdinal)),
                                ReadField(data, config_param::kValue),
                                static_cast<uint8_t>(ReadField(data, config_param::kSubValue))};
    }

    // A short frame reads as if padded with zeros.
    static constexpr ConfigParamFrame DecodePadded(const uint8_t* data, size_t length) {
        uint8_t bytes[kLength] = {};
        for (size_t i = 0; i < length && i < kLength; ++i) bytes[i] = data[i];
        return Decode(bytes);
    }
};

}  // namespace zorv::aldrith::protocol
