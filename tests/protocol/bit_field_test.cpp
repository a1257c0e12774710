/*
 * Checks reading and writing of packed fields in 8-byte frames. A BitField names its start byte,
 * the start bit counted from the low end, its length and whether it is signed; it runs from that
 * bit downward and on into the next byte. Writers clamp a value to the field's range instead of
 * cutting off high bits, and leave neighbouring bits alone. ScaledField adds a flag for values
 * sent in eighths, and LeField covers whole bytes with the low byte first.
 */
#include "protocol/bit_field.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace protocol = zorv::aldrith::protocol;
using protocol::BitField;
using protocol::Flag;
using protocol::LeField;
using protocol::ScaledField;

namespace {

TEST(BitFieldRows, AFieldIsReadFromItsMostSignificantBitOnward) {
    // Byte 3 bits 2-0 and byte 4: an 11-bit signed field.
    const uint8_t frame[8] = {0, 0, 0, 0x04, 0x01, 0, 0, 0};
    // The bits are 100 and 00000001, which is 1025 unsigned; the top bit is set, so signed it is
    // 1025 - 2048 = -1023.
    EXPECT_EQ(protocol::ReadField(frame, BitField{3, 2, 11, true}), -1023);
    EXPECT_EQ(protocol::ReadField(frame, BitField{3, 2, 11, false}), 1025);
    EXPECT_TRUE(protocol::ReadFlag(frame, Flag{3, 2}));
    EXPECT_FALSE(protocol::ReadFlag(frame, Flag{3, 3}));
}

TEST(BitFieldRows, WritesSaturateAtTheFieldsEnds) {
    uint8_t frame[8] = {};
    const BitField s13{6, 7, 13, true};
    protocol::WriteField(frame, s13, 100000);
    EXPECT_EQ(protocol::ReadField(frame, s13), 4095);
    protocol::WriteField(frame, s13, -100000);
    EXPECT_EQ(protocol::ReadField(frame, s13), -4096);
    const BitField u3{7, 2, 3, false};  // the three bits of byte 7 after s13
    protocol::WriteField(frame, u3, -3);
    EXPECT_EQ(protocol::ReadField(frame, u3), 0);
    // Cutting 64 to three bits would give 0; clamping gives 7.
    protocol::WriteField(frame, u3, 64);
    EXPECT_EQ(protocol::ReadField(frame, u3), 7);
    EXPECT_EQ(protocol::ReadField(frame, s13), -4096) << "the neighbouring field is kept";
}

TEST(BitFieldRows, AScaledFieldSendsLargeValuesInEighths) {
    uint8_t frame[8] = {};
    const ScaledField f{{0, 7, 24, true}, {7, 4}};
    protocol::WriteScaled(frame, f, 8388607);
    EXPECT_FALSE(protocol::ReadFlag(frame, f.timesEight));
    EXPECT_EQ(protocol::ReadScaled(frame, f), 8388607);
    // One below the 24-bit minimum, so it goes out divided by 8 with the flag set. The fraction is
    // lost: -1048576 * 8 reads back as -8388608.
    protocol::WriteScaled(frame, f, -8388609);
    EXPECT_TRUE(protocol::ReadFlag(frame, f.timesEight));
    EXPECT_EQ(protocol::ReadScaled(frame, f), -8388608);
    protocol::WriteScaled(frame, f, int64_t{1} << 40);
    EXPECT_EQ(protocol::ReadScaled(frame, f), 8388607LL * 8) << "beyond eight times the range it saturates";
}

TEST(BitFieldRows, LittleEndianFieldsSaturateToo) {
    uint8_t frame[8] = {};
    const LeField f{4, 2, true};
    // Clamped to -32768, which is 0x8000, so byte 4 gets 0x00 and byte 5 gets 0x80.
    protocol::WriteLe(frame, f, -40000);
    EXPECT_EQ(frame[4], 0x00);
    EXPECT_EQ(frame[5], 0x80);
    EXPECT_EQ(protocol::ReadLe(frame, f), -32768);
}

}  // namespace
