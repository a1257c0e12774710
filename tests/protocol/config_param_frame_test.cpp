/*
 * Checks the 8-byte parameter frame in both directions against literal bytes. A 12-bit number
 * fills byte 0 and the high half of byte 1, a 4-bit number the low half. A signed 32-bit value
 * follows in bytes 2-5, high byte first, and the last number sits in byte 7.
 */
#include "protocol/config_param_frame.h"

#include <gtest/gtest.h>

#include <array>

namespace config_param_frame_test {

namespace {

using zorv::aldrith::protocol::ConfigParamFrame;
using Bytes = std::array<uint8_t, ConfigParamFrame::kLength>;

Bytes Encoded(const ConfigParamFrame& frame) {
    Bytes out;
    out.fill(0x55);  // every byte is written, byte 6 included
    frame.Encode(out.data());
    return out;
}

TEST(ConfigParamFrame, KnownBytes) {
    const ConfigParamFrame frame{0xABC, 5, -2, 0x07};
    const Bytes bytes{0xAB, 0xC5, 0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0x07};
    EXPECT_EQ(Encoded(frame), bytes);
    EXPECT_EQ(ConfigParamFrame::Decode(bytes.data()), frame);

    const Bytes positive{0x01, 0x40, 0x12, 0x34, 0x56, 0x78, 0x00, 0x00};
    EXPECT_EQ(Encoded({0x014, 0, 0x12345678, 0}), positive);
    EXPECT_EQ(ConfigParamFrame::Decode(positive.data()), (ConfigParamFrame{0x014, 0, 0x12345678, 0}));
}

TEST(ConfigParamFrame, WideNumbersAreCutToTheirFields) {
    // 0x1ABC keeps its low 12 bits and 0x15 its low 4, so neither spills into the other within
    // byte 1.
    EXPECT_EQ(Encoded({0x1ABC, 0x15, 0, 0}), (Bytes{0xAB, 0xC5, 0, 0, 0, 0, 0, 0}));
}

TEST(ConfigParamFrame, ByteSixIsIgnoredAndShortFramesReadAsZeroPadded) {
    const Bytes withByteSix{0xAB, 0xC5, 0, 0, 0, 1, 0x99, 0x02};
    EXPECT_EQ(ConfigParamFrame::Decode(withByteSix.data()), (ConfigParamFrame{0xABC, 5, 1, 2}));
    const uint8_t shortFrame[] = {0xAB, 0xC5, 0x00};
    // DecodePadded is told the length and reads the missing bytes as 0; Decode gets only a
    // pointer, so it needs all kLength bytes.
    EXPECT_EQ(ConfigParamFrame::DecodePadded(shortFrame, sizeof shortFrame), (ConfigParamFrame{0xABC, 5, 0, 0}));
}

}  // namespace

}  // namespace config_param_frame_test
