/*
 * Converts 8-byte status frames between plain and scrambled form. Both frame-level entry points
 * look up the key material for a kind, let the selector in byte 7 pick a scheme, obtain that
 * scheme's 16-bit terms and run its steps on bytes 0-6. The steps load the bytes into three words
 * and one byte, change one of them at a time by a value computed from the others, and store the
 * result. Scrambling adds these values and descrambling subtracts the same ones in reverse order,
 * so an edit to one direction needs its mirror in the other. The only shared data are constants.
 */
#include "protocol/status_frame_scrambling.h"

#include <bit>
#include <cstring>
#include <iterator>

#include "protocol/frame_codec.h"

namespace zorv::aldrith::protocol {

// ---- Key material: the one place it lives ------------------------------------------------------
// A frame is readable only when its sender used these same values; the simulated devices scramble
// through this file, so changing any of them changes both sides at once.

const uint32_t kMotControllerScheme1KeyTable[4] = {0x3F1E7236u, 0x172D996Bu, 0x2565548Du, 0xAB5A89ACu};
const uint32_t kMotControllerScheme2KeyTable[4] = {0x5BD07464u, 0x44137F40u, 0xD37A7F3Fu, 0x54AB0BD1u};
const uint32_t kImuScheme1KeyTable[4] = {0x660ABB14u, 0xA271A6FAu, 0x7DACDC26u, 0x872A8147u};

namespace {

// How a stored table word becomes a key word: XOR with a mask, then rotate left.
struct WordUnmasking {
    uint32_t mask;
    int rotateLeft;
};

// The offsets are added to the unmasked key words modulo 2^16; kD goes into the terms as it
// stands.
struct Scheme1Derivation {
    std::array<WordUnmasking, 3> words;  // table words 1, 2, 3 -> k1, k2, k3
    uint16_t oA, oB, oC;
    uint16_t kD;  // the w0 step uses no key word
};

// There is one oA because the byte-6 step runs once per frame, outside the four passes.
struct Scheme2Derivation {
    std::array<WordUnmasking, 3> words;  // table words 1, 2, 3 -> k1, k2, k3
    uint16_t oA;
    std::array<uint16_t, 4> oB, oC, oD;  // one per pass
    uint16_t c;                          // device-number offset
};

constexpr Scheme1Derivation kScheme1Derivation{
    {{{0xA416CD00u, 5}, {0x32E8935Du, 3}, {0x39F3D4A1u, 14}}}, 0x02FE, 0x6FB9, 0xC655, 0x2508};

constexpr Scheme2Derivation kScheme2Derivation{
    {{{0x61419F43u, 14}, {0xC85AB80Du, 5}, {0x8E640482u, 23}}},
    0x5DBE,
    {0x2F07, 0x8BCE, 0x24E8, 0x4F9C},
    {0xB78B, 0x665A, 0x802C, 0xDC12},
    {0x9437, 0x48E9, 0x5DF4, 0x7AC0},
    0x002B};

// Where each kind's key material comes from: a stored table, derived on every call, or effective
// terms fixed as constants (the table pointer is then null).
struct KindKeyMaterial {
    // Each scheme picks its source separately: when its table pointer is set, its terms are not
    // read and may stay empty.
    const uint32_t* scheme1Table;
    Scheme1KeyTerms scheme1Terms;
    const uint32_t* scheme2Table;
    Scheme2KeyTerms scheme2Terms;
};

// Indexed by ScrambleKeyKind.
const KindKeyMaterial kKeyMaterialByKind[] = {
    {kMotControllerScheme1KeyTable, {}, kMotControllerScheme2KeyTable, {}},
    {kImuScheme1KeyTable, {}, kMotControllerScheme2KeyTable, {}},
    {nullptr,
     {0x6968, 0x3C0D, 0x6C6E, 0x09FE},
     nullptr,
     {0xDBBE, {0xAEF7, 0xFDC8, 0x125F, 0xA4A8}, {0x0A47, 0x3452, 0xAC30, 0x89BD}, {0xB0F0, 0xE56C, 0x06DF, 0x25B9},
      0x0011}},
    {nullptr,
     {0x302C, 0x9CBC, 0xDD7E, 0x885C},
     nullptr,
     {0x9B42, {0x60AD, 0xAA7B, 0xA96F, 0xFEB8}, {0xFD15, 0xBED3, 0x6B42, 0xBA68}, {0xE786, 0xAD3A, 0x6988, 0xF335},
      0x001D}},
};

// Returns null for a kind beyond the last row, which both frame-level functions answer by leaving
// the whole frame as it is.
const KindKeyMaterial* KeyMaterialOf(ScrambleKeyKind kind) {
    const auto index = static_cast<size_t>(kind);
    return index < std::size(kKeyMaterialByKind) ? &kKeyMaterialByKind[index] : nullptr;
}

// ---- The rounds ----------------------------------------------------------------------------------

constexpr int kSelectorWidth = 2;

struct Payload {
    uint16_t w0, w1, w2;
    uint8_t b6;
};

Payload Load(const uint8_t* data) {
    return {static_cast<uint16_t>(codec::ReadULe(data, 0, 2)), static_cast<uint16_t>(codec::ReadULe(data, 2, 2)),
            static_cast<uint16_t>(codec::ReadULe(data, 4, 2)), data[6]};
}

// Byte 7 is not part of the payload, so the selector outlives both directions.
void Store(uint8_t* data, const Payload& p) {
    codec::WriteLe(data, 0, 2, p.w0);
    codec::WriteLe(data, 2, 2, p.w1);
    codec::WriteLe(data, 4, 2, p.w2);
    data[6] = p.b6;
}

// The sum is formed in int and cut to 16 bits: 0x1234 gives (0x12340 ^ 0x91) + 0x1234 = 0x13605,
// so 0x3605. It need not be invertible, because its result is only added to or subtracted from a
// different word.
uint16_t Mix(uint16_t x) { return static_cast<uint16_t>(((x << 4) ^ (x >> 5)) + x); }

// The byte-6 term reads the three words as they are before (descramble) or after (scramble) the
// word steps, so it is the first step undone and the last one done.
uint8_t ByteSixTerm(const Payload& p, uint16_t kA) {
    // The cast keeps the low 8 bits, so just the low byte of kA has an effect here.
    return static_cast<uint8_t>((((p.w1 >> 5) ^ (p.w2 << 4)) + p.w0) ^ kA);
}

uint16_t WordTerm(uint16_t source, uint16_t keyTerm) { return static_cast<uint16_t>(Mix(source) ^ keyTerm); }

// Both wrap modulo 2^16, which makes one undo the other exactly: Add(0xFFFF, 2) is 1 and Sub(1, 2)
// is 0xFFFF.
uint16_t Sub(uint16_t a, uint16_t b) { return static_cast<uint16_t>(a - b); }
uint16_t Add(uint16_t a, uint16_t b) { return static_cast<uint16_t>(a + b); }

// s = (device number + c)^2 modulo 2^16; only the six device-number bits count.
uint16_t DeviceSquare(int deviceNumber, uint16_t c) {
    // With an offset of 43, device 5 gives 48 * 48 = 2304, and so does 69, since 69 & 63 is 5.
    // Unsigned arithmetic keeps the low 16 bits right even where a large offset makes the square
    // overflow 32 bits.
    const uint32_t n = (static_cast<uint32_t>(deviceNumber) & 63u) + c;
    return static_cast<uint16_t>(n * n);
}

// Only the low 16 bits remain after the rotation. With a rotation of 5 they are bits 10-0 of the
// unmasked word followed by its top five bits, so the bits between do not matter.
uint16_t KeyWord(const uint32_t table[4], int word, const WordUnmasking& unmasking) {
    return static_cast<uint16_t>(std::rotl(table[word] ^ unmasking.mask, unmasking.rotateLeft));
}

}  // namespace

Scheme1KeyTerms DeriveScheme1KeyTerms(const uint32_t keyTable[4]) {
    uint32_t table[4];
    // Copies 16 bytes, so the caller must supply all four words even though word 0 plays no part.
    std::memcpy(table, keyTable, sizeof table);
    const auto& d = kScheme1Derivation;
    const uint16_t k1 = KeyWord(table, 1, d.words[0]);
    const uint16_t k2 = KeyWord(table, 2, d.words[1]);
    const uint16_t k3 = KeyWord(table, 3, d.words[2]);
    // The pairing runs backwards: k3 feeds the byte-6 step, k2 the w2 step and k1 the w1 step.
    return {Add(k3, d.oA), Add(k2, d.oB), Add(k1, d.oC), d.kD};
}

// The result holds nothing of the device number, so one set of terms serves every device of a
// kind.
Scheme2KeyTerms DeriveScheme2KeyTerms(const uint32_t keyTable[4]) {
    uint32_t table[4];
    std::memcpy(table, keyTable, sizeof table);
    const auto& d = kScheme2Derivation;
    const uint16_t k1 = KeyWord(table, 1, d.words[0]);
    const uint16_t k2 = KeyWord(table, 2, d.words[1]);
    const uint16_t k3 = KeyWord(table, 3, d.words[2]);
    Scheme2KeyTerms terms{};
    terms.kA = Add(k3, d.oA);
    for (size_t p = 0; p < 4; ++p) {
        terms.w2Terms[p] = Add(k2, d.oB[p]);
        terms.w1Terms[p] = Add(k1, d.oC[p]);
        terms.w0Terms[p] = d.oD[p];
    }
    terms.deviceOffset = d.c;
    return terms;
}

// The position is used as a shift: with kBits4_3, a byte 7 of 0x10 gives (0x10 >> 3) & 3 = 2,
// which is scheme 2.
ScrambleSelector ReadScrambleSelector(const uint8_t data[8], ScrambleSelectorBits position) {
    return static_cast<ScrambleSelector>(codec::Bits(data[7], static_cast<int>(position), kSelectorWidth));
}

void DescrambleScheme1(uint8_t data[8], const Scheme1KeyTerms& terms) {
    Payload p = Load(data);
    // Must come first, while the words are still as the sender left them when it computed this
    // term.
    p.b6 = static_cast<uint8_t>(p.b6 - ByteSixTerm(p, terms.kA));
    // w2 was changed last, using the already scrambled w0, so it is undone before w0. The w1 step
    // then needs the restored w2, and the w0 step the restored w1.
    p.w2 = Sub(p.w2, WordTerm(p.w0, terms.kB));
    p.w1 = Sub(p.w1, WordTerm(p.w2, terms.kC));
    p.w0 = Sub(p.w0, WordTerm(p.w1, terms.kD));
    Store(data, p);
}

void ScrambleScheme1(uint8_t data[8], const Scheme1KeyTerms& terms) {
    Payload p = Load(data);
    p.w0 = Add(p.w0, WordTerm(p.w1, terms.kD));
    p.w1 = Add(p.w1, WordTerm(p.w2, terms.kC));
    p.w2 = Add(p.w2, WordTerm(p.w0, terms.kB));
    p.b6 = static_cast<uint8_t>(p.b6 + ByteSixTerm(p, terms.kA));
    Store(data, p);
}

void DescrambleScheme2(uint8_t data[8], const Scheme2KeyTerms& terms, int deviceNumber) {
    // Computed once per frame; it enters the w1 and w0 steps with opposite signs, and the w2 and
    // byte-6 terms do not include it directly.
    const uint16_t s = DeviceSquare(deviceNumber, terms.deviceOffset);
    Payload p = Load(data);
    p.b6 = static_cast<uint8_t>(p.b6 - ByteSixTerm(p, terms.kA));
    for (size_t pass = 0; pass < 4; ++pass) {
        p.w2 = Sub(p.w2, WordTerm(p.w0, terms.w2Terms[pass]));
        p.w1 = Sub(p.w1, WordTerm(p.w2, Sub(terms.w1Terms[pass], s)));
        p.w0 = Sub(p.w0, WordTerm(p.w1, Add(terms.w0Terms[pass], s)));
    }
    Store(data, p);
}

void ScrambleScheme2(uint8_t data[8], const Scheme2KeyTerms& terms, int deviceNumber) {
    const uint16_t s = DeviceSquare(deviceNumber, terms.deviceOffset);
    Payload p = Load(data);
    // Visits passes 3, 2, 1, 0. The test comes before the decrement takes effect in the body, so
    // the unsigned counter is never used below zero.
    for (size_t pass = 4; pass-- > 0;) {
        p.w0 = Add(p.w0, WordTerm(p.w1, Add(terms.w0Terms[pass], s)));
        p.w1 = Add(p.w1, WordTerm(p.w2, Sub(terms.w1Terms[pass], s)));
        p.w2 = Add(p.w2, WordTerm(p.w0, terms.w2Terms[pass]));
    }
    p.b6 = static_cast<uint8_t>(p.b6 + ByteSixTerm(p, terms.kA));
    Store(data, p);
}

void MotController_DescrambleScheme1(uint8_t data[8], const uint32_t keyTable[4]) {
    DescrambleScheme1(data, DeriveScheme1KeyTerms(keyTable));
}

void MotController_DescrambleScheme2(uint8_t data[8], const uint32_t keyTable[4], int deviceNumber) {
    DescrambleScheme2(data, DeriveScheme2KeyTerms(keyTable), deviceNumber);
}

// Call it once per received frame: the selector still names the scheme afterwards, so a second
// call would subtract the terms again and garble the data.
void DescrambleStatusFrame(uint8_t data[8], ScrambleSelectorBits position, ScrambleKeyKind kind, int deviceNumber) {
    const KindKeyMaterial* keys = KeyMaterialOf(kind);
    if (keys == nullptr) return;
    switch (ReadScrambleSelector(data, position)) {
        case ScrambleSelector::kScheme1:
            if (keys->scheme1Table != nullptr) {
                MotController_DescrambleScheme1(data, keys->scheme1Table);
            } else {
                DescrambleScheme1(data, keys->scheme1Terms);
            }
            break;
        case ScrambleSelector::kScheme2:
            if (keys->scheme2Table != nullptr) {
                MotController_DescrambleScheme2(data, keys->scheme2Table, deviceNumber);
            } else {
                DescrambleScheme2(data, keys->scheme2Terms, deviceNumber);
            }
            break;
        case ScrambleSelector::kPlain:
        case ScrambleSelector::kPlainAlternate:
            break;
    }
}

// Fill in bytes 0-6 before the call, as a later change to them would not descramble to the
// intended values. A second call scrambles the already scrambled bytes again.
void ScrambleStatusFrame(uint8_t data[8], ScrambleSelectorBits position, ScrambleSelector selector,
                         ScrambleKeyKind kind, int deviceNumber) {
    const KindKeyMaterial* keys = KeyMaterialOf(kind);
    if (keys == nullptr) return;
    // Written before the switch reads it back, so the scheme applied is the one a receiver will
    // find in the frame.
    codec::SetBits(data[7], static_cast<int>(position), kSelectorWidth, static_cast<uint32_t>(selector));
    switch (ReadScrambleSelector(data, position)) {
        case ScrambleSelector::kScheme1:
            ScrambleScheme1(data, keys->scheme1Table != nullptr ? DeriveScheme1KeyTerms(keys->scheme1Table)
                                                                 : keys->scheme1Terms);
            break;
        case ScrambleSelector::kScheme2:
            ScrambleScheme2(data,
                            keys->scheme2Table != nullptr ? DeriveScheme2KeyTerms(keys->scheme2Table)
                                                          : keys->scheme2Terms,
                            deviceNumber);
            break;
        case ScrambleSelector::kPlain:
        case ScrambleSelector::kPlainAlternate:
            break;
    }
}

}  // namespace zorv::aldrith::protocol
