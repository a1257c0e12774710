/*
 * Wraps the in-place scramble and descramble calls so that they take a frame by value and return
 * the changed copy, which lets a test keep its input for comparison. The kind and position lists
 * drive the tests' loops, while ByteSeven works out the expected selector byte independently of
 * the codec.
 */
#pragma once

// Value-style wrappers and the lists every scrambling test walks through.

#include <array>
#include <cstdint>

#include "protocol/status_frame_scrambling.h"

namespace scrambling_test {

namespace ll = zorv::aldrith::protocol;
using Frame = std::array<uint8_t, 8>;
using K = ll::ScrambleKeyKind;
using P = ll::ScrambleSelectorBits;
using S = ll::ScrambleSelector;

inline constexpr K kKinds[] = {K::kMotController, K::kImu, K::kEncoder, K::kIoBoard};
inline constexpr P kPositions[] = {P::kBits1_0, P::kBits4_3, P::kBits6_5, P::kBits7_6};

inline Frame Descrambled(Frame frame, P position, K kind, int deviceNumber) {
    ll::DescrambleStatusFrame(frame.data(), position, kind, deviceNumber);
    return frame;
}

inline Frame Scrambled(Frame frame, P position, S selector, K kind, int deviceNumber) {
    ll::ScrambleStatusFrame(frame.data(), position, selector, kind, deviceNumber);
    return frame;
}

// Byte 7 with `selector` at `position` and every other bit taken from `otherBits`.
inline uint8_t ByteSeven(uint8_t otherBits, P position, int selector) {
    // The enumerator's value serves as the number of the selector's low bit. With 6, byte 0x5A and
    // selector 2 give 0x1A | 0x80 = 0x9A.
    const int lsb = static_cast<int>(position);
    return static_cast<uint8_t>((otherBits & ~(3 << lsb)) | (selector << lsb));
}

// Byte 7 is left out because sending rewrites its selector bits.
inline bool SamePayload(const Frame& a, const Frame& b) {
    for (int i = 0; i < 7; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

}  // namespace scrambling_test
