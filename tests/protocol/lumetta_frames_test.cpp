// The LED controller's frame rows against frames written out by hand, and the split-field form they
// use for values spread over several runs of bits.

#include "protocol/lumetta_frames.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace lumetta_frames_test {

namespace protocol = zorv::aldrith::protocol;
namespace led = zorv::aldrith::protocol::lumetta;
using protocol::BitField;
using protocol::SplitField;

namespace {

using Bytes = std::array<uint8_t, 8>;

// A split field is a list of pieces, each a run of frame bits paired with the value bit at which
// it starts, followed by the number of pieces in use. A BitField gives the byte, the highest bit
// in it, the width and the sign.
TEST(SplitField, PiecesCarryTheirValueBitsAndKeepEverythingElse) {
    // Value bits 1-0 at the top of byte 2, bits 5-2 at the bottom of byte 3; value bit 6 and up dropped
    // on the way only if no piece carries them (none here: the range ends at 63).
    const SplitField f{{{{BitField{2, 7, 2, false}, 0}, {BitField{3, 3, 4, false}, 2}}}, 2};
    // The bits outside the two pieces are set on purpose, so a write that cleared a neighbour
    // would show.
    Bytes frame{0x11, 0x22, 0x3F, 0xF0, 0x55, 0x66, 0x77, 0x88};
    protocol::WriteSplit(frame.data(), f, 0b101110);
    // 0b101110 splits into 10 for bits 7-6 of byte 2, 0x3F | 0x80 = 0xBF, and 1011 for the low
    // half of byte 3, 0xF0 | 0x0B = 0xFB.
    EXPECT_EQ(frame, (Bytes{0x11, 0x22, 0xBF, 0xFB, 0x55, 0x66, 0x77, 0x88}));
    EXPECT_EQ(protocol::ReadSplit(frame.data(), f), 0b101110);
    EXPECT_EQ(protocol::FieldMax(f), 63);
}

TEST(SplitField, WritesSaturateAndUncarriedLowBitsReadBackAsZero) {
    const SplitField top6of8{{{{BitField{0, 5, 6, false}, 2}}}, 1};  // a colour's bits 7-2
    Bytes frame{};
    protocol::WriteSplit(frame.data(), top6of8, 0xB7);
    // 0xB7 >> 2 is 0x2D, and reading shifts it back up to 0xB4; the lost low bits come back as
    // zero, not rounded.
    EXPECT_EQ(protocol::ReadSplit(frame.data(), top6of8), 0xB4);
    protocol::WriteSplit(frame.data(), top6of8, 300);
    EXPECT_EQ(protocol::ReadSplit(frame.data(), top6of8), 0xFC) << "saturated to 255, then cut";
    // Negative values clamp to 0 instead of wrapping, which would light the colour almost fully.
    protocol::WriteSplit(frame.data(), top6of8, -40);
    EXPECT_EQ(protocol::ReadSplit(frame.data(), top6of8), 0);
    EXPECT_EQ(frame[0], 0);
}

TEST(LumettaFrames, BlockSetRowsWriteTheHandWrittenFrame) {
    namespace f = led::block_set;
    Bytes frame{0, 0, 0, 0, 0, 0, 0, 0x2A};  // byte 7 bits 5-0 are not the host's
    protocol::WriteField(frame.data(), f::kCommand, f::kCommandValue);
    protocol::WriteField(frame.data(), f::kRed, 0x12);
    protocol::WriteField(frame.data(), f::kGreen, 0x34);
    protocol::WriteField(frame.data(), f::kBlue, 0x56);
    protocol::WriteField(frame.data(), f::kWhite, 0x78);
    protocol::WriteSplit(frame.data(), f::kStartIndex, 421);  // 1 1010 0101
    protocol::WriteSplit(frame.data(), f::kCount, 179);       // 0 1011 0011
    // 421 is 0x1A5: A5 goes to byte 5 and the ninth bit to bit 6 of byte 7, turning 0x2A into
    // 0x6A. 179 is below 256, so its ninth bit adds nothing there.
    EXPECT_EQ(frame, (Bytes{0x01, 0x12, 0x34, 0x56, 0x78, 0xA5, 0xB3, 0x6A}));
    EXPECT_EQ(protocol::ReadSplit(frame.data(), f::kStartIndex), 421);
    EXPECT_EQ(protocol::ReadSplit(frame.data(), f::kCount), 179);
    EXPECT_EQ(protocol::FieldMax(f::kCount), 511);
}

TEST(LumettaFrames, AnimationRowsWriteTheHandWrittenFrames) {
    {
        namespace f = led::two_colour_animation;
        // The preset low bits must survive all the writes that follow; they are the 7 at the end
        // of 0xB7. Since the fields share bytes, a write that disturbed an earlier one would also
        // show in the final comparison.
        Bytes frame{0, 0, 0, 0, 0, 0, 0, 0x07};  // byte 7 bits 2-0 kept
        protocol::WriteField(frame.data(), f::kIndex, 0x2A);
        protocol::WriteSplit(frame.data(), f::kRedValue, 0xB4);
        protocol::WriteSplit(frame.data(), f::kGreenValue, 0x9C);
        protocol::WriteSplit(frame.data(), f::kBlueValue, 0xD8);
        protocol::WriteSplit(frame.data(), f::kWhiteValue, 0x58);
        protocol::WriteSplit(frame.data(), f::kSpeed, 85);
        protocol::WriteSplit(frame.data(), f::kLedCount, 347);
        protocol::WriteSplit(frame.data(), f::kLedOffset, 201);
        protocol::WriteField(frame.data(), f::kSize, 5);
        protocol::WriteField(frame.data(), f::kDirection, 2);
        EXPECT_EQ(frame, (Bytes{0x2A, 0xED, 0x69, 0xAF, 0xEA, 0xD6, 0x64, 0xB7}));
        EXPECT_EQ(protocol::FieldMax(f::kSpeed), 127);
    }
    {
        namespace f = led::standard_animation;
        Bytes frame{0, 0, 0, 0, 0, 0, 0, 0xC7};  // byte 7 bits 7-6 and 2-0 kept
        protocol::WriteField(frame.data(), f::kIndex, 0x3C);
        protocol::WriteField(frame.data(), f::kValue1, 0x3F);
        protocol::WriteField(frame.data(), f::kValue2, 0x7F);
        protocol::WriteField(frame.data(), f::kValue3, 0xBF);
        protocol::WriteField(frame.data(), f::kValue4, 0x1F);
        // 454 is 0x1C6: C6 fills byte 3 and the ninth bit goes to bit 0 of byte 4. The low seven
        // bits of 181, 0x35, sit above it: 0x35 << 1 | 1 = 0x6B. The rest of 181 and the flag add
        // 0x28 to byte 7, making 0xC7 into 0xEF.
        protocol::WriteSplit(frame.data(), f::kLedCount, 454);   // 1 1100 0110
        protocol::WriteSplit(frame.data(), f::kLedOffset, 181);  // 0 1011 0101
        protocol::WriteFlag(frame.data(), f::kFlag, true);
        EXPECT_EQ(frame, (Bytes{0x3C, 0x3F, 0x7F, 0xC6, 0x6B, 0xBF, 0x1F, 0xEF}));
    }
}

TEST(LumettaFrames, StatusRowsReadTheHandWrittenFrames) {
    const Bytes power{0x10, 0x27, 0x7D, 0xF6, 0x9C, 0, 0, 0};
    // The bus voltage is little-endian, 0x2710 = 10000. Of the single bytes, the temperature is
    // signed, so 0xF6 is -10, while the rail voltage is not, so 0x9C stays 156 instead of becoming
    // -100.
    EXPECT_EQ(protocol::ReadLe(power.data(), led::status_power::kBusVoltage), 10000);
    EXPECT_EQ(protocol::ReadField(power.data(), led::status_power::kCurrent), 125);
    EXPECT_EQ(protocol::ReadField(power.data(), led::status_power::kTemperature), -10);
    EXPECT_EQ(protocol::ReadField(power.data(), led::status_power::kRailVoltage), 156);

    // In 0xF7 only bit 3 is clear, so the 2, binary 10, can only come from bits 4-3; a field one
    // bit off would read 3 or 1.
    const Bytes modulating{0, 0, 0, 0x80, 0, 0, 0xF7, 0};  // mode 2 among set neighbours
    EXPECT_EQ(protocol::ReadField(modulating.data(), led::status_modulation::kMode), 2);
    EXPECT_EQ(protocol::ReadField(modulating.data(), led::status_modulation::kDutyCycle), 0x80);

    const Bytes animations{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x06, 0xFF, 0xFF};
    EXPECT_EQ(protocol::ReadField(animations.data(), led::status_animations::kMaxSimultaneous), 6);
}

TEST(LumettaFrames, SlotsAddressSixteenFramesAndNothingElse) {
    // The slot number is shifted up six bits, a step of 0x40 per slot: slot 15 adds 0x3C0 to
    // 0x400, and status slot 9 adds 0x240 to 0x1C00.
    EXPECT_EQ(led::kFamilyBase | led::AnimationSlotApiPart(0), 0x16040400u);
    EXPECT_EQ(led::kFamilyBase | led::AnimationSlotApiPart(15), 0x160407C0u);
    EXPECT_EQ(led::kFamilyBase | led::StatusAnimationSlotApiPart(0), 0x16041C00u);
    EXPECT_EQ(led::kFamilyBase | led::StatusAnimationSlotApiPart(9), 0x16041E40u);
    // 16, 1024 and -1024 all have clear low four bits, so a check of those bits alone would take
    // them for slot 0.
    for (const int slot : {-1, 16, 1024, -1024}) EXPECT_FALSE(led::IsAnimationSlot(slot)) << slot;
}

// Every bit a field may write, as a mask over the frame.
Bytes FieldMask(const protocol::FieldForm& form) {
    Bytes high{};
    Bytes low{};
    // Both extremes are needed because writes saturate. An unsigned byte gives 0xFF and 0x00, a
    // signed one 0x7F and 0x80; only the OR covers all bits in both cases.
    protocol::WriteAny(high.data(), form, INT64_MAX);
    protocol::WriteAny(low.data(), form, INT64_MIN);
    Bytes mask{};
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<uint8_t>(high[i] | low[i]);
    return mask;
}

TEST(LumettaFrames, NoTwoFieldsOfARowShareABit) {
    for (const protocol::FrameRow& row : led::kFrames) {
        SCOPED_TRACE(std::string(row.name));
        // Starts empty for each row and collects the bits claimed so far, so one pass compares
        // every field with all those before it. Bits shared between different rows are no error.
        Bytes used{};
        for (const protocol::FieldRow& field : row.fields) {
            const Bytes mask = FieldMask(field.form);
            for (size_t i = 0; i < used.size(); ++i) {
                EXPECT_EQ(used[i] & mask[i], 0) << field.name << " overlaps in byte " << i;
                used[i] = static_cast<uint8_t>(used[i] | mask[i]);
            }
        }
    }
}

}  // namespace

}  // namespace lumetta_frames_test
