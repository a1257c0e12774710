#pragma once

// Status-frame scrambling. Devices may send a status frame scrambled; two selector bits in byte 7
// say whether bytes 0-6 are plain or scrambled with scheme 1 or scheme 2 (scheme 2 also keyed by
// the device number). Both schemes are add-xor-shift rounds of the TEA family over bytes 0-6, taken
// as three 16-bit little-endian words w0 (bytes 0-1), w1 (2-3), w2 (4-5) and the byte b6. Byte 7 is
// never scrambled, so the selector and any other field bits it carries are readable first and
// survive unchanged.
//
// The device classes descramble and the simulated devices scramble through this one file, so both
// sides always hold the same key material. Depends only on the standard library and the frame
// codec. Every function is pure on a caller-owned 8-byte buffer: any thread
// may call them at once.

#include <array>
#include <cstdint>

namespace zorv::aldrith::protocol {

// The two selector bits of byte 7: 0 or 3 plain, 1 scheme 1, 2 scheme 2.
enum class ScrambleSelector : uint8_t { kPlain = 0, kScheme1 = 1, kScheme2 = 2, kPlainAlternate = 3 };

// Where a frame keeps its selector in byte 7; the value is the lower bit's index.
enum class ScrambleSelectorBits : uint8_t { kBits1_0 = 0, kBits4_3 = 3, kBits6_5 = 5, kBits7_6 = 6 };

// Whose key material a frame is scrambled with.
enum class ScrambleKeyKind : uint8_t { kMotController, kImu, kEncoder, kIoBoard };

// The effective 16-bit key terms of scheme 1, one per step.
struct Scheme1KeyTerms {
    uint16_t kA;  // byte-6 step
    uint16_t kB;  // w2 step
    uint16_t kC;  // w1 step
    uint16_t kD;  // w0 step
};

// The effective 16-bit key terms of scheme 2 before the device number is mixed in. Per frame,
// s = (deviceNumber + deviceOffset)^2; pass p's w1 step uses w1Terms[p] - s, its w0 step
// w0Terms[p] + s.
struct Scheme2KeyTerms {
    uint16_t kA;                     // byte-6 step
    std::array<uint16_t, 4> w2Terms;  // k2 + oB[p]
    std::array<uint16_t, 4> w1Terms;  // k1 + oC[p]
    std::array<uint16_t, 4> w0Terms;  // oD[p]
    uint16_t deviceOffset;           // c
};

// The stored key tables: four 32-bit words each, of which words 1-3 are used. The IMU's scheme 2
// uses the motor controller's scheme-2 table.
extern const uint32_t kMotControllerScheme1KeyTable[4];
extern const uint32_t kMotControllerScheme2KeyTable[4];
extern const uint32_t kImuScheme1KeyTable[4];

// Derives the effective key terms from a stored table (unmask and rotate words 1-3, add offsets).
Scheme1KeyTerms DeriveScheme1KeyTerms(const uint32_t keyTable[4]);
Scheme2KeyTerms DeriveScheme2KeyTerms(const uint32_t keyTable[4]);

// The selector of a frame, read from byte 7 at the frame's position.
ScrambleSelector ReadScrambleSelector(const uint8_t data[8], ScrambleSelectorBits position);

// The two schemes with given key terms, in place on bytes 0-6; byte 7 is not touched. The device
// number is taken modulo 64, so a full arbitration ID gives the same result as its device number.
void DescrambleScheme1(uint8_t data[8], const Scheme1KeyTerms& terms);
void DescrambleScheme2(uint8_t data[8], const Scheme2KeyTerms& terms, int deviceNumber);
void ScrambleScheme1(uint8_t data[8], const Scheme1KeyTerms& terms);
void ScrambleScheme2(uint8_t data[8], const Scheme2KeyTerms& terms, int deviceNumber);

// The two schemes keyed by a stored table, deriving the key terms on every call.
void MotController_DescrambleScheme1(uint8_t data[8], const uint32_t keyTable[4]);
void MotController_DescrambleScheme2(uint8_t data[8], const uint32_t keyTable[4], int deviceNumber);

// What every status getter does after receiving a frame: read the selector at the frame's position
// and undo the scheme it names with the key material of `kind`; selector 0 or 3 leaves the frame
// as received. deviceNumber is the frame's arbitration ID & 63.
void DescrambleStatusFrame(uint8_t data[8], ScrambleSelectorBits position, ScrambleKeyKind kind, int deviceNumber);

// The inverse, for a device about to send a status frame: write `selector` into byte 7 at the
// frame's position (the other bits of byte 7 are kept) and scramble bytes 0-6 with the scheme it
// names; selector 0 or 3 leaves bytes 0-6 plain.
void ScrambleStatusFrame(uint8_t data[8], ScrambleSelectorBits position, ScrambleSelector selector,
                         ScrambleKeyKind kind, int deviceNumber);

}  // namespace zorv::aldrith::protocol
