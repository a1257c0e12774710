// The encoder's frame rows against literal bytes: what the device layer decodes and the simulated
// encoder encodes must both match these, so the shared rows cannot drift unnoticed.

#include "protocol/vortisk_frames.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "protocol/bit_field.h"

namespace {

namespace wire = zorv::aldrith::protocol::vortisk;
namespace protocol = zorv::aldrith::protocol;
using Bytes = std::array<uint8_t, 8>;

// Checks frame fields one at a time against hand-written bytes, then checks the frame rows as
// wholes. Each row of the case table becomes one run of a parameterized test that writes the value
// into a zeroed frame and decodes it from the literal bytes, not from what it just wrote, so a
// mistake shared by writer and reader still shows. The later tests walk the status frames for
// overlapping fields and pin identifiers, periods and scrambling. The tests share no changing
// state.
struct FieldCase {
    const char* name;
    protocol::FieldForm field;
    int64_t value;
    Bytes bytes;  // the field alone holding `value`, every other bit zero
};

// The rows pick edges where a wrong position, width or sign would change the bytes. Position fills
// the top 27 bits, so 1024 shifted left by 5 is 0x8000 and lands as 0x80 in byte 2. Velocity
// starts in the low five bits of byte 3, so its -1 leaves the upper three clear. The unit words
// run the other way, lowest byte first: 0x72676564 is stored as 64 65 67 72, which spells "degr".
const FieldCase kFieldCases[] = {
    {"PositionMostNegative", wire::motion::kPosition, -67108864, {0x80, 0, 0, 0, 0, 0, 0, 0}},
    {"PositionOneQuarterTurn", wire::motion::kPosition, 1024, {0, 0, 0x80, 0, 0, 0, 0, 0}},
    {"PositionMinusOne", wire::motion::kPosition, -1, {0xFF, 0xFF, 0xFF, 0xE0, 0, 0, 0, 0}},
    {"VelocityMinusOne", wire::motion::kVelocity, -1, {0, 0, 0, 0x1F, 0xFF, 0xFC, 0, 0}},
    {"VelocityLargest", wire::motion::kVelocity, 262143, {0, 0, 0, 0x0F, 0xFF, 0xFC, 0, 0}},
    {"AbsoluteSignedFlag", wire::motion::kAbsoluteSigned, 1, {0, 0, 0, 0, 0, 0x02, 0, 0}},
    {"AbsoluteFull", wire::motion::kAbsolute, 0xFFF, {0, 0, 0, 0, 0, 0, 0xFF, 0xF0}},
    {"BusVoltage12V", wire::health::kBusVoltage, 160, {160, 0, 0, 0, 0, 0, 0, 0}},
    {"MagnetStrength3", wire::health::kMagnetStrength, 3, {0, 0xC0, 0, 0, 0, 0, 0, 0}},
    {"InitStrategy1", wire::health::kInitStrategy, 1, {0, 0x10, 0, 0, 0, 0, 0, 0}},
    {"Fault0", wire::health::kFaults[0], 1, {0, 0, 0, 0, 0, 0, 0x01, 0}},
    {"Fault3", wire::health::kFaults[3], 1, {0, 0, 0, 0, 0, 0, 0x08, 0}},
    {"Fault4", wire::health::kFaults[4], 1, {0, 0, 0, 0, 0, 0, 0x80, 0}},
    {"Sticky0", wire::health::kStickyFaults[0], 1, {0, 0, 0, 0, 0, 0x10, 0, 0}},
    {"Sticky3", wire::health::kStickyFaults[3], 1, {0, 0, 0, 0, 0, 0x80, 0, 0}},
    {"Sticky4", wire::health::kStickyFaults[4], 1, {0, 0, 0, 0, 0x08, 0, 0, 0}},
    {"UnitWord0", wire::unit_code::kWord0, 0x72676564, {'d', 'e', 'g', 'r', 0, 0, 0, 0}},
    {"UnitWord1", wire::unit_code::kWord1, 0x00736565, {0, 0, 0, 0, 'e', 'e', 's', 0}},
    {"CoefficientDegreesPerCount", wire::coefficient::kCoefficient, 11796480, {0x05, 0xA0, 0, 0, 0, 0, 0, 0}},
    {"CoefficientLargest", wire::coefficient::kCoefficient, 0x1FFFFFFF, {0xFF, 0xFF, 0xFF, 0xF8, 0, 0, 0, 0}},
    {"TimeBasePerSecond", wire::coefficient::kTimeBase, 1, {0, 0, 0, 0, 0, 0, 0, 0x04}},
    {"TimeBase3", wire::coefficient::kTimeBase, 3, {0, 0, 0, 0, 0, 0, 0, 0x0C}},
};

class VortiskFieldBytes : public ::testing::TestWithParam<FieldCase> {};

TEST_P(VortiskFieldBytes, EncodesToAndDecodesFromTheLiteralBytes) {
    const FieldCase& c = GetParam();
    // Starting from zeros makes a bit written outside the field show up in the comparison of all
    // eight bytes.
    Bytes written{};
    protocol::WriteAny(written.data(), c.field, c.value);
    EXPECT_EQ(written, c.bytes);
    EXPECT_EQ(protocol::ReadAny(c.bytes.data(), c.field), c.value);
}

// The row's name becomes part of the test name, so names must be unique and hold just letters,
// digits or underscores, or gtest rejects the suite.
INSTANTIATE_TEST_SUITE_P(Rows, VortiskFieldBytes, ::testing::ValuesIn(kFieldCases),
                         [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

// No two fields of a frame share a bit, and none reaches the selector bits 1-0 of byte 7 of the
// frame that may be scrambled: each field filled alone reads back while every other reads zero.
TEST(VortiskFrameRows, FieldsOfAFrameDoNotOverlap) {
    for (const protocol::FrameRow& row : wire::kStatusFrames) {
        for (const protocol::FieldRow& filled : row.fields) {
            Bytes data{};
            // Every bit of the field: -1 for a signed one, its largest value for an unsigned one.
            protocol::WriteAny(data.data(), filled.form, -1);
            // Reading -1 back shows a signed field with every bit set, which is already full. An
            // unsigned field cannot return -1, so it is filled by the second write.
            if (protocol::ReadAny(data.data(), filled.form) != -1) {
                protocol::WriteAny(data.data(), filled.form, std::numeric_limits<int64_t>::max());
            }
            for (const protocol::FieldRow& other : row.fields) {
                // Compares addresses, so both loops must bind by reference. Two separate rows that
                // describe the same bits are still checked against each other.
                if (&other == &filled) continue;
                EXPECT_EQ(protocol::ReadAny(data.data(), other.form), 0)
                    << row.name << ": " << filled.name << " reaches " << other.name;
            }
            if (row.selector) {
                EXPECT_EQ(data[7] & 0x03, 0) << row.name << ": " << filled.name << " reaches the selector";
            }
        }
    }
}

// The low six bits of these IDs are zero, so combining base and API part must not disturb them.
TEST(VortiskFrameRows, IdsPeriodsAndScrambling) {
    EXPECT_EQ(wire::kFamilyBase | wire::kStatusMotionApi, 0x5041400u);
    EXPECT_EQ(wire::kFamilyBase | wire::kStatusHealthApi, 0x5041440u);
    EXPECT_EQ(wire::kFamilyBase | wire::kStatusUnitCodeApi, 0x5042480u);
    EXPECT_EQ(wire::kFamilyBase | wire::kStatusCoefficientApi, 0x50424C0u);
    EXPECT_EQ(wire::kFamilyBase | wire::kFirmwareVersionApi, 0x5041780u);
    EXPECT_EQ(wire::kMotionFrame.periodMs, 10u);
    EXPECT_EQ(wire::kMotionFrame.selector, protocol::ScrambleSelectorBits::kBits1_0);
    for (const protocol::FrameRow* plain : {&wire::kHealthFrame, &wire::kUnitCodeFrame, &wire::kCoefficientFrame}) {
        EXPECT_EQ(plain->periodMs, 100u) << plain->name;
        // An empty selector means the frame is sent unscrambled.
        EXPECT_FALSE(plain->selector) << plain->name;
    }
}

}  // namespace
