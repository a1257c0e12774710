// Exact bytes. The expected frames were worked out step by step from the round definitions
// (little-endian words, byte-6 step first, w2/w1/w0 order, subtractive mixing), apart from the
// code under test, so a scrambler and descrambler that agree with each other but not with the
// wire format fail here even though they round-trip.

#include <gtest/gtest.h>

#include "protocol/scrambling/scrambling_test_frames.h"

namespace {

using namespace scrambling_test;

// Passes the key terms in directly, so a failure here points at the rounds and not at how the
// terms are derived from a table.
TEST(StatusFrameKnownAnswers, SchemeOneWithGivenKeyTerms) {
    struct Case {
        const char* what;
        ll::Scheme1KeyTerms terms;
        Frame in, out;
    };
    // Words are stored low byte first: w2 = -17 is 0xFFEF and appears as EF FF in bytes 4-5, and
    // w1 = 0x0702 appears as 02 07 in bytes 2-3. Byte 7 is the same before and after in each case.
    const Case cases[] = {
        // w0 = 1, everything else 0: b6 = -1, w2 = -mix(1) = -17, w1 = -mix(0xFFEF), w0 = 1 - mix(0x0702).
        {"zero terms", {0, 0, 0, 0}, {0x01, 0, 0, 0, 0, 0, 0, 0x5A}, {0xE7, 0x88, 0x02, 0x07, 0xEF, 0xFF, 0xFF, 0x5A}},
        {"one term per step",
         {0x1111, 0x2222, 0x3333, 0x4444},
         {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0x77},
         {0x4A, 0xEB, 0x0C, 0x88, 0xEA, 0x65, 0x79, 0x77}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frame frame = c.in;
        ll::DescrambleScheme1(frame.data(), c.terms);
        EXPECT_EQ(frame, c.out);
        // Starts from the descrambled frame, so this direction is also held to known bytes. If the
        // comparison above fails, this one may fail as a consequence.
        ll::ScrambleScheme1(frame.data(), c.terms);
        EXPECT_EQ(frame, c.in);
    }
}

TEST(StatusFrameKnownAnswers, SchemeTwoWithGivenKeyTerms) {
    // No two terms are equal, so a routine that took a term from the wrong place or group would be
    // working with another number.
    const ll::Scheme2KeyTerms distinct{
        0x0102, {0x1000, 0x2000, 0x3000, 0x4000}, {0x0500, 0x0600, 0x0700, 0x0800}, {0x0009, 0x000A, 0x000B, 0x000C},
        0x0020};
    struct Case {
        const char* what;
        ll::Scheme2KeyTerms terms;
        int deviceNumber;
        Frame in, out;
    };
    // The last two cases differ only in the device number, and their outputs differ in bytes 0-5,
    // while byte 6 is 0x68 in both. With zero terms the output also differs from that of scheme
    // one for the same input, so the schemes differ in more than their key terms.
    const Case cases[] = {
        {"zero terms", {}, 0, {0x01, 0, 0, 0, 0, 0, 0, 0x5A}, {0xED, 0x86, 0xBD, 0xF8, 0xFC, 0xF1, 0xFF, 0x5A}},
        {"distinct terms, device 0",
         distinct,
         0,
         {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0x77},
         {0xEA, 0x7A, 0x6C, 0x13, 0xEE, 0x64, 0x68, 0x77}},
        {"distinct terms, device 7",
         distinct,
         7,
         {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0x77},
         {0x58, 0x68, 0x79, 0x19, 0xE6, 0x62, 0x68, 0x77}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frame frame = c.in;
        ll::DescrambleScheme2(frame.data(), c.terms, c.deviceNumber);
        EXPECT_EQ(frame, c.out);
        ll::ScrambleScheme2(frame.data(), c.terms, c.deviceNumber);
        EXPECT_EQ(frame, c.in);
    }
}

// Key terms derived from a caller's table: unmask and rotate words 1-3, add the offsets.
TEST(StatusFrameKnownAnswers, TableKeyedRoutinesDeriveTheirTermsFromWordsOneToThree) {
    // One table serves both schemes, so each case carries two expected frames. Only the scheme two
    // routine takes a device number, which is 12 throughout.
    struct Case {
        const char* what;
        uint32_t table[4];
        Frame scheme1Out, scheme2Device12Out;
    };
    // The second row changes word 0 alone and expects the same bytes as the first, which is how an
    // accidental use of that word would be noticed.
    const Case cases[] = {
        {"all zero", {0, 0, 0, 0}, {0x04, 0xD9, 0x82, 0x34, 0x6A, 0x3E, 0xD0, 0x77},
         {0xED, 0x52, 0x00, 0xF4, 0x5D, 0xCF, 0x2A, 0x77}},
        {"word 0 is not used", {0xFFFFFFFFu, 0, 0, 0}, {0x04, 0xD9, 0x82, 0x34, 0x6A, 0x3E, 0xD0, 0x77},
         {0xED, 0x52, 0x00, 0xF4, 0x5D, 0xCF, 0x2A, 0x77}},
        {"all ones", {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, {0x69, 0xDE, 0x28, 0x7F, 0x3D, 0x1C, 0xE9, 0x77},
         {0x3A, 0xCD, 0x53, 0xE6, 0x3A, 0x6D, 0x0F, 0x77}},
        {"distinct words", {0xDEADBEEFu, 0x01234567u, 0x89ABCDEFu, 0x0F1E2D3Cu},
         {0x4E, 0x42, 0x1C, 0xEE, 0xBE, 0xAA, 0x11, 0x77}, {0xB0, 0x27, 0xCD, 0x1F, 0xDE, 0x6E, 0x38, 0x77}},
    };
    const Frame in = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0x77};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frame frame = in;
        ll::MotController_DescrambleScheme1(frame.data(), c.table);
        EXPECT_EQ(frame, c.scheme1Out);
        // Restores the input, because the routines work in place and the frame now holds the
        // scheme one result.
        frame = in;
        ll::MotController_DescrambleScheme2(frame.data(), c.table, 12);
        EXPECT_EQ(frame, c.scheme2Device12Out);
    }
}

// Each device kind's own key material, reached the way the status getters reach it.
TEST(StatusFrameKnownAnswers, EachDeviceKindDescramblesWithItsOwnKeys) {
    // The position says which two bits of byte 7 hold the selector, and the selector in turn picks
    // the scheme.
    struct Case {
        K kind;
        P position;
        int deviceNumber;
        Frame in, out;
    };
    // Each kind has a case for selector 1 and one for selector 2. Read the selector from byte 7 at
    // the given position: 0x40 at bits 6-5 is 2, 0x92 at bits 1-0 is 2, and 0x0B at bits 4-3 is 1.
    // The other bits of byte 7 must come through unchanged, as with 0xF1 and 0xA2.
    const Case cases[] = {
        // Byte 7 = 0x5A on the bus-voltage/temperature frame: selector 1 in bits 7-6, the temperature
        // bits (0x5A & 63) stay as sent.
        {K::kMotController, P::kBits7_6, 5, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0x5A},
         {0x48, 0x43, 0x31, 0xD0, 0xEF, 0xE1, 0x02, 0x5A}},
        {K::kMotController, P::kBits6_5, 0, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0x40},
         {0xB9, 0x42, 0x82, 0xC6, 0xB3, 0xFE, 0xAD, 0x40}},
        {K::kMotController, P::kBits1_0, 63, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0x92},
         {0xD6, 0xFF, 0xE7, 0xAE, 0xBD, 0x93, 0xAD, 0x92}},
        {K::kMotController, P::kBits4_3, 17, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0B},
         {0x4F, 0x7C, 0xF2, 0xDC, 0xC7, 0x51, 0x58, 0x0B}},
        {K::kImu, P::kBits1_0, 0, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0x01},
         {0xE6, 0x2F, 0xD6, 0xC5, 0x99, 0x1D, 0x1E, 0x01}},
        {K::kImu, P::kBits1_0, 1, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0x02},
         {0xB1, 0x4D, 0xEF, 0x13, 0x16, 0xE9, 0xAD, 0x02}},
        {K::kEncoder, P::kBits1_0, 3, {0xC3, 0x01, 0x7F, 0x80, 0x00, 0xFF, 0x55, 0xF1},
         {0x5B, 0xE6, 0x8A, 0xB5, 0xF4, 0xDC, 0xA7, 0xF1}},
        {K::kEncoder, P::kBits1_0, 62, {0xC3, 0x01, 0x7F, 0x80, 0x00, 0xFF, 0x55, 0xA2},
         {0x74, 0x2E, 0x25, 0x79, 0x2B, 0x66, 0xDD, 0xA2}},
        {K::kIoBoard, P::kBits1_0, 9, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
         {0xA7, 0x7F, 0xD6, 0x69, 0x4D, 0x9B, 0xDD, 0x01}},
        {K::kIoBoard, P::kBits1_0, 40, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02},
         {0x70, 0x3B, 0x2F, 0x7F, 0x33, 0x94, 0xB3, 0x02}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(c.kind) << ", selector bit "
                                        << static_cast<int>(c.position) << ", device " << c.deviceNumber);
        EXPECT_EQ(Descrambled(c.in, c.position, c.kind, c.deviceNumber), c.out);
    }
}

// Compares two device kinds on the same input, so no expected bytes are needed: equal frames under
// selector 2 mean that the keys act alike, and different ones under selector 1 that they do not.
TEST(StatusFrameKnownAnswers, ImuSharesOnlyTheMotorControllersSchemeTwoKeys) {
    const Frame payload = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0x00};
    // Covers all values of a six-bit device number, since the keys in use could agree for some
    // devices and not for others.
    for (int device = 0; device < 64; ++device) {
        SCOPED_TRACE(device);
        Frame scheme2 = payload;
        // Byte 7 is zero in the shared payload, so this sets the selector in bits 1-0 and nothing
        // else.
        scheme2[7] = 0x02;
        EXPECT_EQ(Descrambled(scheme2, P::kBits1_0, K::kImu, device),
                  Descrambled(scheme2, P::kBits1_0, K::kMotController, device));
        Frame scheme1 = payload;
        scheme1[7] = 0x01;
        // A single differing byte is enough to pass. Byte 7 is the same on both sides, so the
        // difference has to come from the descrambled bytes.
        EXPECT_NE(Descrambled(scheme1, P::kBits1_0, K::kImu, device),
                  Descrambled(scheme1, P::kBits1_0, K::kMotController, device));
    }
}

}  // namespace
