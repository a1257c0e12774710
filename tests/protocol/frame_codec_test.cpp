#include "protocol/frame_codec.h"

#include <gtest/gtest.h>

namespace codec = zorv::aldrith::protocol::codec;

TEST(FrameCodec, BigEndianFieldsRoundTripAndSignExtend) {
    uint8_t frame[8] = {};
    codec::Write(frame, 0, 3, static_cast<uint32_t>(-2));
    EXPECT_EQ(frame[0], 0xFF);
    EXPECT_EQ(frame[1], 0xFF);
    EXPECT_EQ(frame[2], 0xFE);
    EXPECT_EQ(frame[3], 0x00) << "a 24-bit write touches three bytes only";
    EXPECT_EQ(codec::ReadS(frame, 0, 3), -2);
    EXPECT_EQ(codec::ReadU(frame, 0, 3), 0xFFFFFEu);

    codec::Write(frame, 4, 4, 0x80000000u);
    EXPECT_EQ(codec::ReadS(frame, 4, 4), INT32_MIN);
    codec::Write(frame, 3, 2, 0x1234);
    EXPECT_EQ(frame[3], 0x12);
    EXPECT_EQ(frame[4], 0x34);
}

TEST(FrameCodec, LittleEndianFields) {
    uint8_t frame[8] = {};
    codec::WriteLe(frame, 2, 2, 0xABCD);
    EXPECT_EQ(frame[2], 0xCD);
    EXPECT_EQ(frame[3], 0xAB);
    EXPECT_EQ(codec::ReadULe(frame, 2, 2), 0xABCDu);
    EXPECT_EQ(codec::ReadSLe(frame, 2, 2), static_cast<int16_t>(0xABCD));
}

TEST(FrameCodec, BitFieldsAndSaturation) {
    uint8_t byte = 0xFF;
    codec::SetBits(byte, 5, 2, 0);
    EXPECT_EQ(byte, 0x9F);
    EXPECT_EQ(codec::Bits(0x60, 5, 2), 3u);
    EXPECT_EQ(codec::SignExtend(0x20000, 18), -131072);
    EXPECT_EQ(codec::SaturateSigned(1 << 24, 24), (1 << 23) - 1);
    EXPECT_EQ(codec::SaturateSigned(-(1 << 24), 24), -(1 << 23));
    EXPECT_EQ(codec::SaturateSigned(-5, 24), -5);
    EXPECT_EQ(codec::SaturateUnsigned(300, 7), 127u);
    EXPECT_EQ(codec::SaturateUnsigned(-1, 7), 0u);
}

// A field at any bit offset, across byte boundaries, in payloads of other lengths than eight.
TEST(FrameCodec, BigEndianBitFieldsAtAnyOffset) {
    uint8_t frame[3] = {};
    codec::WriteBitsBe(frame, 3, 5, 7, 0x5B);  // bits 5..11: three in byte 0, four in byte 1
    EXPECT_EQ(frame[0], 0x05);
    EXPECT_EQ(frame[1], 0xB0);
    EXPECT_EQ(frame[2], 0x00);
    EXPECT_EQ(codec::ReadBitsBe(frame, 3, 5, 7), 0x5Bu);

    uint8_t ones[3] = {0xFF, 0xFF, 0xFF};
    codec::WriteBitsBe(ones, 3, 5, 7, 0);
    EXPECT_EQ(ones[0], 0xF8) << "bits outside the field are kept";
    EXPECT_EQ(ones[1], 0x0F);
    EXPECT_EQ(ones[2], 0xFF);

    uint8_t wide[5] = {};
    codec::WriteBitsBe(wide, 5, 4, 32, 0x89ABCDEFu);
    EXPECT_EQ(codec::ReadBitsBe(wide, 5, 4, 32), 0x89ABCDEFu);
    EXPECT_EQ(wide[0], 0x08);
    EXPECT_EQ(wide[4], 0xF0);
}

TEST(FrameCodec, BitsBeyondThePayloadReadZeroAndAreNotWritten) {
    uint8_t buffer[3] = {0x00, 0xFF, 0xEE};  // a two-byte payload followed by a guard byte
    codec::WriteBitsBe(buffer, 2, 12, 8, 0xFF);
    EXPECT_EQ(buffer[1], 0xFF);
    EXPECT_EQ(buffer[2], 0xEE) << "a field running past the payload must not touch what follows";
    EXPECT_EQ(codec::ReadBitsBe(buffer, 2, 12, 8), 0xF0u);
    EXPECT_EQ(codec::ReadBitsBe(buffer, 2, -4, 8), 0x00u);
}
