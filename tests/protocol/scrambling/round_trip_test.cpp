// What a simulated device scrambles, the device layer reads back: every kind, every selector
// position, both schemes, every device number.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "protocol/scrambling/scrambling_test_frames.h"

namespace {

using namespace scrambling_test;

// Two extreme frames, all zeros and all ones, plus three pseudo-random ones. The seed is a
// constant, so with the same standard library a failing frame comes back on the next run.
std::vector<Frame> Payloads() {
    std::vector<Frame> payloads = {Frame{}, Frame{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    std::mt19937 rng(20240611);
    // The distribution draws int because the standard does not allow uint8_t as its type; both
    // bounds are inclusive, so the cast below loses nothing.
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 3; ++i) {
        Frame frame;
        for (uint8_t& b : frame) b = static_cast<uint8_t>(byte(rng));
        payloads.push_back(frame);
    }
    return payloads;
}

// Returns a result instead of asserting, so the caller can add the combination that failed. Byte 7
// is checked first, since the descrambler finds the scheme there.
testing::AssertionResult RoundTrips(const Frame& plain, P position, S selector, K kind, int device) {
    const Frame sent = Scrambled(plain, position, selector, kind, device);
    const uint8_t expectedByteSeven = ByteSeven(plain[7], position, static_cast<int>(selector));
    if (sent[7] != expectedByteSeven) {
        return testing::AssertionFailure() << "byte 7 sent as " << int{sent[7]} << ", expected "
                                           << int{expectedByteSeven};
    }
    // Without this check, a scrambler and descrambler that both left the payload untouched would
    // pass.
    if (SamePayload(sent, plain)) return testing::AssertionFailure() << "bytes 0-6 were sent plain";
    // No selector is passed here: the descrambler has to take it from byte 7 of the sent frame.
    const Frame received = Descrambled(sent, position, kind, device);
    // Byte 7 comes back with the selector in it, not as plain[7]: 0xFF sent with scheme 1 in bits
    // 1-0 stays 0xFD.
    if (received != Frame{plain[0], plain[1], plain[2], plain[3], plain[4], plain[5], plain[6], expectedByteSeven}) {
        return testing::AssertionFailure() << "not read back";
    }
    return testing::AssertionSuccess();
}

TEST(StatusFrameRoundTrip, EveryKindPositionSchemeAndDeviceNumberReadsBack) {
    const std::vector<Frame> payloads = Payloads();
    for (K kind : kKinds) {
        for (P position : kPositions) {
            // The plain selectors cannot join this list, as RoundTrips rejects a frame whose bytes
            // 0-6 were sent unchanged.
            for (S selector : {S::kScheme1, S::kScheme2}) {
                for (int device = 0; device < 64; ++device) {
                    for (const Frame& plain : payloads) {
                        ASSERT_TRUE(RoundTrips(plain, position, selector, kind, device))
                            << "kind " << static_cast<int>(kind) << ", selector bit " << static_cast<int>(position)
                            << ", scheme " << static_cast<int>(selector) << ", device " << device;
                    }
                }
            }
        }
    }
}

// The device number is part of the scheme-2 key: a frame read as another device's is garbage.
TEST(StatusFrameRoundTrip, SchemeTwoFrameReadAsAnotherDeviceIsNotReadBack) {
    const Frame plain = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x00};
    for (K kind : kKinds) {
        for (int device = 0; device < 64; ++device) {
            SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << ", device " << device);
            const Frame sent = Scrambled(plain, P::kBits1_0, S::kScheme2, kind, device);
            // The modulo makes device 63 read as device 0. SamePayload skips byte 7, which now
            // holds selector 2 and would differ from plain even after a correct read.
            EXPECT_FALSE(SamePayload(Descrambled(sent, P::kBits1_0, kind, (device + 1) % 64), plain));
        }
    }
}

}  // namespace
