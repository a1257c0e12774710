// The selector in byte 7 and the device number: what they change and what they leave alone.

#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "protocol/scrambling/scrambling_test_frames.h"

namespace {

using namespace scrambling_test;

const Frame kPayload = {0x9C, 0x41, 0x07, 0xE2, 0x5B, 0x30, 0xC8, 0x00};

Frame WithByteSeven(Frame frame, uint8_t byteSeven) {
    frame[7] = byteSeven;
    return frame;
}

TEST(StatusFrameSelector, ReadFromTheFramesOwnBitsOfByteSeven) {
    struct Case {
        uint8_t byteSeven;
        P position;
        S selector;
    };
    const Case cases[] = {
        {0x5A, P::kBits7_6, S::kScheme1}, {0x5A, P::kBits6_5, S::kScheme2},      {0x5A, P::kBits4_3, S::kPlainAlternate},
        {0x5A, P::kBits1_0, S::kScheme2}, {0xA5, P::kBits7_6, S::kScheme2},      {0xA5, P::kBits6_5, S::kScheme1},
        {0xA5, P::kBits4_3, S::kPlain},   {0xA5, P::kBits1_0, S::kScheme1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "byte 7 " << int{c.byteSeven} << ", bit " << static_cast<int>(c.position));
        const Frame frame = WithByteSeven(kPayload, c.byteSeven);
        EXPECT_EQ(ll::ReadScrambleSelector(frame.data(), c.position), c.selector);
    }
}

// Every byte-7 value at every position: selectors 0 and 3 leave all eight bytes as received,
// selectors 1 and 2 change bytes 0-6 and never byte 7.
TEST(StatusFrameSelector, PlainSelectorsLeaveTheFrameAndByteSevenIsNeverChanged) {
    for (K kind : kKinds) {
        for (P position : kPositions) {
            for (int byteSeven = 0; byteSeven < 256; ++byteSeven) {
                const Frame received = WithByteSeven(kPayload, static_cast<uint8_t>(byteSeven));
                const Frame read = Descrambled(received, position, kind, 21);
                const S selector = ll::ReadScrambleSelector(received.data(), position);
                const bool plain = selector == S::kPlain || selector == S::kPlainAlternate;
                ASSERT_EQ(read[7], received[7]) << "kind " << static_cast<int>(kind) << ", byte 7 " << byteSeven;
                ASSERT_EQ(SamePayload(read, received), plain)
                    << "kind " << static_cast<int>(kind) << ", bit " << static_cast<int>(position) << ", byte 7 "
                    << byteSeven;
            }
        }
    }
}

// A device sending plain still writes its selector, and only its selector, into byte 7.
TEST(StatusFrameSelector, SendingPlainWritesOnlyTheSelectorBits) {
    for (P position : kPositions) {
        for (S selector : {S::kPlain, S::kPlainAlternate}) {
            for (uint8_t otherBits : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x5A}}) {
                SCOPED_TRACE(testing::Message() << "bit " << static_cast<int>(position) << ", selector "
                                                << static_cast<int>(selector) << ", byte 7 " << int{otherBits});
                const Frame plain = WithByteSeven(kPayload, otherBits);
                const Frame sent = Scrambled(plain, position, selector, K::kMotController, 4);
                EXPECT_EQ(sent, WithByteSeven(plain, ByteSeven(otherBits, position, static_cast<int>(selector))));
            }
        }
    }
}

TEST(StatusFrameSelector, SchemeOneIgnoresTheDeviceNumber) {
    const Frame received = WithByteSeven(kPayload, 0x01);
    for (K kind : kKinds) {
        const Frame atZero = Descrambled(received, P::kBits1_0, kind, 0);
        for (int device = 1; device < 64; ++device) {
            SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << ", device " << device);
            EXPECT_EQ(Descrambled(received, P::kBits1_0, kind, device), atZero);
        }
    }
}

TEST(StatusFrameSelector, SchemeTwoReadsEveryDeviceNumberDifferently) {
    const Frame received = WithByteSeven(kPayload, 0x02);
    for (K kind : kKinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        std::set<Frame> distinct;
        for (int device = 0; device < 64; ++device) distinct.insert(Descrambled(received, P::kBits1_0, kind, device));
        EXPECT_EQ(distinct.size(), 64u);
    }
}

// In scheme 2 the device number enters only through s = (device + c)^2: subtracted from every w1
// term, added to every w0 term. Folding s into the terms by hand and using offset 0 at device 0
// (so s = 0) must give the same bytes.
TEST(StatusFrameSelector, SchemeTwoDeviceNumberEntersOnlyThroughItsSquare) {
    const ll::Scheme2KeyTerms terms{
        0xC545, {0x154A, 0x7211, 0x0B2B, 0x35DF}, {0x80DF, 0x2FAE, 0x4980, 0xA566}, {0x9437, 0x48E9, 0x5DF4, 0x7AC0},
        0x002B};
    for (int device = 0; device < 64; ++device) {
        SCOPED_TRACE(device);
        const auto s = static_cast<uint16_t>((device + terms.deviceOffset) * (device + terms.deviceOffset));
        ll::Scheme2KeyTerms folded = terms;
        folded.deviceOffset = 0;
        for (size_t p = 0; p < 4; ++p) {
            folded.w1Terms[p] = static_cast<uint16_t>(terms.w1Terms[p] - s);
            folded.w0Terms[p] = static_cast<uint16_t>(terms.w0Terms[p] + s);
        }
        Frame keyedByDevice = kPayload;
        ll::DescrambleScheme2(keyedByDevice.data(), terms, device);
        Frame keyedByFoldedTerms = kPayload;
        ll::DescrambleScheme2(keyedByFoldedTerms.data(), folded, 0);
        EXPECT_EQ(keyedByDevice, keyedByFoldedTerms);
    }
}

// Only the six device-number bits count: a caller that passes a whole arbitration ID, or any other
// int, gets the key of those six bits and no undefined arithmetic.
TEST(StatusFrameSelector, DeviceNumberIsTakenAsItsSixLowBits) {
    struct Case {
        int given;
        int deviceNumber;
    };
    const Case cases[] = {{0x0204147F, 63}, {0x05041405, 5}, {64, 0}, {-1, 63}, {INT_MIN, 0}, {INT_MAX, 63}};
    const Frame received = WithByteSeven(kPayload, 0x02);
    for (K kind : kKinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << ", given " << c.given);
            EXPECT_EQ(Descrambled(received, P::kBits1_0, kind, c.given),
                      Descrambled(received, P::kBits1_0, kind, c.deviceNumber));
            EXPECT_EQ(Scrambled(kPayload, P::kBits1_0, S::kScheme2, kind, c.given),
                      Scrambled(kPayload, P::kBits1_0, S::kScheme2, kind, c.deviceNumber));
        }
    }
}

TEST(StatusFrameSelector, UnknownKeyKindLeavesTheFrameAlone) {
    const auto unknown = static_cast<K>(17);
    const Frame received = WithByteSeven(kPayload, 0x01);
    EXPECT_EQ(Descrambled(received, P::kBits1_0, unknown, 3), received);
    EXPECT_EQ(Scrambled(received, P::kBits1_0, S::kScheme2, unknown, 3), received);
}

}  // namespace
