/*
 * Tests the codec that moves integers in and out of frame bytes: whole-byte fields in both byte
 * orders, bit fields inside one byte, and big-endian bit fields at any offset. Fixed examples come
 * first. The bit-field reader is then compared with a slow one-bit-at-a-time reader, which is
 * itself checked against a table of known answers, so the random comparison rests on a reference
 * that has been tested.
 */
#include "protocol/frame_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace codec = zorv::aldrith::protocol::codec;

TEST(FrameCodec, BigEndianFieldsRoundTripAndSignExtend) {
    uint8_t frame[8] = {};
    codec::Write(frame, 0, 3, static_cast<uint32_t>(-2));
    EXPECT_EQ(frame[0], 0xFF);
    EXPECT_EQ(frame[1], 0xFF);
    EXPECT_EQ(frame[2], 0xFE);
    EXPECT_EQ(frame[3], 0x00) << "a 24-bit write touches three bytes only";
    // The sign is taken from bit 23, the top bit of a three-byte field; the unsigned read of the
    // same bytes keeps 0xFFFFFE.
    EXPECT_EQ(codec::ReadS(frame, 0, 3), -2);
    EXPECT_EQ(codec::ReadU(frame, 0, 3), 0xFFFFFEu);

    codec::Write(frame, 4, 4, 0x80000000u);
    EXPECT_EQ(codec::ReadS(frame, 4, 4), INT32_MIN);
    // This field overlaps byte 4 of the previous one, whose 0x80 must be replaced by 0x34 and not
    // merged with it.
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
    // With bit 15 set, 0xABCD reads as 43981 - 65536 = -21555.
    EXPECT_EQ(codec::ReadSLe(frame, 2, 2), static_cast<int16_t>(0xABCD));
}

TEST(FrameCodec, BitFieldsAndSaturation) {
    uint8_t byte = 0xFF;
    // The arguments are lowest bit, width and value: bits 6-5 are cleared, 0xFF & ~0x60 = 0x9F.
    codec::SetBits(byte, 5, 2, 0);
    EXPECT_EQ(byte, 0x9F);
    EXPECT_EQ(codec::Bits(0x60, 5, 2), 3u);
    // In 18 bits the sign is bit 17, so 0x20000 alone stands for -2^17.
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
    // 0x5B is 101 1011: the first three bits end byte 0 as 0x05 and the last four open byte 1 as
    // 0xB0.
    EXPECT_EQ(frame[0], 0x05);
    EXPECT_EQ(frame[1], 0xB0);
    EXPECT_EQ(frame[2], 0x00);
    EXPECT_EQ(codec::ReadBitsBe(frame, 3, 5, 7), 0x5Bu);

    uint8_t ones[3] = {0xFF, 0xFF, 0xFF};
    codec::WriteBitsBe(ones, 3, 5, 7, 0);
    EXPECT_EQ(ones[0], 0xF8) << "bits outside the field are kept";
    EXPECT_EQ(ones[1], 0x0F);
    EXPECT_EQ(ones[2], 0xFF);

    // A 32-bit field that starts in mid-byte touches five bytes, so the bits it spans do not fit a
    // 32-bit word.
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
    // Bits 12-15 are the low nibble of 0xFF and bits 16-19 lie outside the payload, so the result
    // is 1111 0000. The missing bits still take their places in the field instead of shortening
    // it.
    EXPECT_EQ(codec::ReadBitsBe(buffer, 2, 12, 8), 0xF0u);
    EXPECT_EQ(codec::ReadBitsBe(buffer, 2, -4, 8), 0x00u);
}

namespace {

// The field read one bit at a time, as plainly as it is defined: bit `offset + i` of the payload is
// bit i of the field counted from its most significant end; bits outside the payload are 0.
uint64_t ReferenceReadBitsBe(const uint8_t* data, int length, int offset, int width) {
    uint64_t v = 0;
    for (int i = 0; i < width; ++i) {
        const int bit = offset + i;
        // Tested before the array is indexed, as bit / 8 rounds toward zero: bit -4 would
        // otherwise pick byte 0.
        const bool inside = bit >= 0 && bit < length * 8;
        // Each new bit enters at the bottom, so the first one read ends up highest. For bit 3 of
        // 0x12 the shift is 7 - 3 = 4, which gives 1.
        v = (v << 1) | (inside ? (data[bit / 8] >> (7 - bit % 8)) & 1u : 0u);
    }
    return v;
}

// The expected value is right-aligned. The name becomes part of the test's name, so it must be
// unique and made of letters and digits.
struct BitFieldCase {
    const char* name;
    int length;
    int offset;
    int width;
    uint64_t expected;
};

// 12 34 56 78 9A BC DE F0, and A5 after them when the payload is nine bytes long.
constexpr uint8_t kPayload[9] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0xA5};

// Offsets divisible by four can be read off the hex digits: offset 12, width 16 skips 1, 2 and 3
// and gives 0x4567. Digits outside the payload are zero, so offset 56, width 12 gives F, 0 and
// then a padding 0, and offset -4, width 8 gives 0x01.
constexpr BitFieldCase kBitFieldCases[] = {
    {"WholeFrame", 8, 0, 64, 0x123456789ABCDEF0u},
    {"FirstBit", 8, 0, 1, 0},
    {"OneBitInsideAByte", 8, 3, 1, 1},
    {"LastBitOfByteZero", 8, 7, 1, 0},
    {"FirstBitOfLastByte", 8, 56, 1, 1},
    {"LastBitOfFrame", 8, 63, 1, 0},
    {"AlignedByte", 8, 8, 8, 0x34},
    {"ByteAcrossTwoBytes", 8, 4, 8, 0x23},
    {"SixteenBitsAcrossThreeBytes", 8, 12, 16, 0x4567},
    {"ThirtyTwoBitsAcrossFiveBytes", 8, 4, 32, 0x23456789u},
    {"TailOfTheFrame", 8, 58, 6, 0x30},
    {"AllButTheFirstBit", 8, 1, 63, 0x123456789ABCDEF0u},
    {"AllButTheFirstFiveBits", 8, 5, 59, 0x023456789ABCDEF0u},
    {"SixtyFourBitsAcrossNineBytes", 9, 4, 64, 0x23456789ABCDEF0Au},
    {"SixtyFourBitsFromByteOne", 9, 8, 64, 0x3456789ABCDEF0A5u},
    {"RunsPastThePayload", 8, 56, 12, 0xF00},
    {"StartsBeforeThePayload", 8, -4, 8, 0x01},
    {"WhollyBeforeThePayload", 8, -70, 8, 0},
    {"WhollyAfterThePayload", 8, 70, 8, 0},
    {"ShortPayload", 3, 4, 16, 0x2345},
    {"ShortPayloadRunsPastItsEnd", 3, 20, 8, 0x60},
};

class FrameCodecBitFieldRead : public ::testing::TestWithParam<BitFieldCase> {};

TEST_P(FrameCodecBitFieldRead, KnownAnswer) {
    const BitFieldCase& c = GetParam();
    // The same nine-byte array serves all rows; the length argument alone decides where the
    // payload ends, so a reader that ignored it would pick up 0xA5 in eight-byte rows that run
    // past the end.
    EXPECT_EQ(codec::ReadBitsBe64(kPayload, c.length, c.offset, c.width), c.expected);
    EXPECT_EQ(ReferenceReadBitsBe(kPayload, c.length, c.offset, c.width), c.expected) << "the reference itself";
    EXPECT_EQ(codec::ReadBitsBe(kPayload, c.length, c.offset, c.width), static_cast<uint32_t>(c.expected))
        << "the 32-bit form keeps the low bits";
}

INSTANTIATE_TEST_SUITE_P(Table, FrameCodecBitFieldRead, ::testing::ValuesIn(kBitFieldCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A frame row's fields are read in constant expressions too.
static_assert(codec::ReadBitsBe64(kPayload, 8, 12, 16) == 0x4567);
// Sixty-four bits from offset 4 span nine bytes, one more than a 64-bit word. A shift by the full
// word width would be undefined and so would not compile in a constant expression.
static_assert(codec::ReadBitsBe64(kPayload, 9, 4, 64) == 0x23456789ABCDEF0Au);

// Every offset and width, on random payloads of three lengths, against the bit-at-a-time reference;
// and every field written at random reads back what was written.
TEST(FrameCodec, BitFieldReadsMatchTheBitAtATimeReference) {
    // The seed is fixed and the engine's sequence is set by the C++ standard, so a failure can be
    // repeated.
    std::mt19937_64 random(20261213);
    for (int round = 0; round < 40; ++round) {
        uint8_t payload[9];
        for (uint8_t& b : payload) b = static_cast<uint8_t>(random());
        for (const int length : {3, 8, 9}) {
            // The range runs past both ends, so narrow fields also fall wholly before or after the
            // payload; at length 3 the offsets are -12 to 28.
            for (int offset = -12; offset <= length * 8 + 4; ++offset) {
                for (int width = 1; width <= 64; ++width) {
                    const uint64_t expected = ReferenceReadBitsBe(payload, length, offset, width);
                    const uint64_t read = codec::ReadBitsBe64(payload, length, offset, width);
                    // An assertion that ends the test at the first mismatch, since one fault could
                    // otherwise report thousands of combinations.
                    ASSERT_EQ(read, expected) << "length " << length << ", offset " << offset << ", width " << width;
                }
            }
        }
        for (int width = 1; width <= 32; ++width) {
            uint8_t frame[8];
            for (uint8_t& b : frame) b = static_cast<uint8_t>(random());
            // Keeps the field within the 64 bits, as bits beyond them would not be written and
            // could not read back: width 32 allows offsets 0 to 32.
            const int offset = static_cast<int>(random() % static_cast<uint64_t>(64 - width + 1));
            // The mask is built in 64 bits because shifting a 32-bit one by 32 is undefined; width
            // 32 then gives 0xFFFFFFFF. Without the mask the value could exceed the field and not
            // read back equal.
            const auto value = static_cast<uint32_t>(random()) & static_cast<uint32_t>((uint64_t{1} << width) - 1);
            codec::WriteBitsBe(frame, 8, offset, width, value);
            ASSERT_EQ(codec::ReadBitsBe(frame, 8, offset, width), value) << "offset " << offset << ", width " << width;
        }
    }
}

}  // namespace
