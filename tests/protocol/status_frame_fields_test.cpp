// Field extraction of the status-frame layouts on hand-written bytes: fields that straddle bytes,
// start mid-byte, sign-extend at odd widths, and the times-eight scale flag.

#include <gtest/gtest.h>

#include <array>

#include "protocol/bit_field.h"

namespace status_frame_fields_test {

namespace st = zorv::aldrith::protocol;

namespace {

using Frame = std::array<uint8_t, 8>;

// The set bits around some fields are there on purpose: a reader that fails to mask them off, or
// extends the sign from the wrong bit, gives another number.
TEST(StatusFrameFields, BitFieldsAcrossByteBoundaries) {
    struct Case {
        const char* what;
        // Initialised as start byte, bit number of the field's top bit within that byte, width and
        // signedness. The field runs down from there and carries on at bit 7 of the next byte.
        st::BitField field;
        Frame frame;
        int32_t expected;
    };
    // For {3, 2, 11, true}, 0xFC gives its low three bits 100 and 0x01 gives eight more:
    // 10000000001, or -1024 + 1 = -1023. The five set bits above the field must not count. With
    // 0xFB 0xFF the sign bit is clear and the result is 1023.
    const Case cases[] = {
        {"s24 bytes 0-2, positive", {0, 7, 24, true}, {0x01, 0x02, 0x03, 0, 0, 0, 0, 0}, 0x010203},
        {"s24 bytes 0-2, negative", {0, 7, 24, true}, {0xFF, 0xFF, 0xFE, 0xAA, 0, 0, 0, 0}, -2},
        {"s16 bytes 3-4 ignores its neighbours", {3, 7, 16, true}, {0xFF, 0xFF, 0xFF, 0x80, 0x00, 0xFF, 0, 0}, -32768},
        {"11 bits from byte 3 bit 2", {3, 2, 11, true}, {0, 0, 0, 0xFB, 0xFF, 0, 0, 0}, 1023},
        {"11 bits, negative", {3, 2, 11, true}, {0, 0, 0, 0xFC, 0x01, 0, 0, 0}, -1023},
        {"22 bits from byte 0 bit 5", {0, 5, 22, true}, {0xE0, 0x00, 0x01, 0xFF, 0, 0, 0, 0}, -(1 << 21) + 1},
        {"16 bits from byte 5 bit 4 into byte 7", {5, 4, 16, true}, {0, 0, 0, 0, 0, 0xE0, 0x01, 0x3F}, 0x0008 | 0x1},
        {"27 bits from byte 0", {0, 7, 27, true}, {0x80, 0, 0, 0x00, 0, 0, 0, 0}, -(1 << 26)},
        {"11 unsigned bits from byte 6 bit 6", {6, 6, 11, false}, {0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, 0x7FF},
        {"10 unsigned bits of bytes 5-6", {5, 7, 10, false}, {0, 0, 0, 0, 0, 0xFF, 0xC0, 0}, 0x3FF},
        {"6 bits of byte 7", {7, 5, 6, false}, {0, 0, 0, 0, 0, 0, 0, 0x5A}, 0x1A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(st::ReadField(c.frame.data(), c.field), c.expected);
    }
}

TEST(StatusFrameFields, TimesEightOnlyWhenTheFlagIsSet) {
    // The second pair names the flag as byte 7, bit 4, which is the mask 0x10.
    const st::ScaledField position{{0, 7, 24, true}, {7, 4}};
    // 0xFFFFFB is -5 in 24 bits, so the scaling is checked on a negative number: the sign has to
    // be extended for -5 * 8 to come out as -40.
    Frame frame{0xFF, 0xFF, 0xFB, 0, 0, 0, 0, 0x00};
    EXPECT_EQ(st::ReadScaled(frame.data(), position), -5);
    frame[7] = 0x10;
    EXPECT_EQ(st::ReadScaled(frame.data(), position), -40);
    frame[7] = 0xEF;  // every other bit of byte 7
    EXPECT_EQ(st::ReadScaled(frame.data(), position), -5);
}

}  // namespace

}  // namespace status_frame_fields_test
