// Known answers for the status fields the self tests show, read from frames written byte by byte.

#include <gtest/gtest.h>

#include <array>
#include <variant>

#include "protocol/gantrel_frames.h"
#include "protocol/lumetta_frames.h"
#include "protocol/pneumatics_frames.h"
#include "protocol/power_panel_frames.h"
#include "protocol/split_field.h"
#include "protocol/tirrel_imu_frames.h"
#include "protocol/vortisk_frames.h"

namespace self_test_fields_test {

namespace {

namespace protocol = zorv::aldrith::protocol;
using Frame = std::array<uint8_t, 8>;

// One row of the known-answer table: the frame as received, the field to read and the number
// expected from it.
struct FieldCase {
    const char* name;
    Frame frame;
    // Every layout constant in the table converts to this one type, so a single loop through
    // ReadAny can check them all.
    protocol::FieldForm field;
    // Signed, because some fields read below zero, such as the encoded position of -16.
    int64_t value;
};

TEST(SelfTestFields, ReadKnownFrames) {
    namespace tirrel = protocol::tirrel_imu;
    namespace gantrel = protocol::gantrel;
    // Each one-bit flag has a frame with a single set bit, so reading a neighbouring bit gives 0
    // and fails. Multi-byte values run from high to low: solenoid volts take 0x80 from byte 3 and
    // the top two bits of byte 4, (0x80 << 2) | 1 = 0x201. In the encoded position row the first
    // three bytes are -2, and with 0x10 set in byte 7 the result is eight times that, -16.
    const FieldCase cases[] = {
        {"panel temperature", {0, 0, 0, 0, 0, 0, 0, 0x9C}, protocol::kmb::kTemperature, 0x9C},
        {"panel faults now", {0xA5, 0x0F, 0, 0, 0, 0, 0, 0}, protocol::kmb::faults::kNow, 0xA50F},
        {"panel sticky faults", {0, 0, 0x12, 0x34, 0, 0, 0, 0}, protocol::kmb::faults::kSticky, 0x1234},
        {"panel hardware fault", {0, 0, 0, 0, 0x08, 0, 0, 0}, protocol::kmb::faults::kHardware, 1},
        {"panel vbat fault", {0, 0, 0, 0, 0x80, 0, 0, 0}, protocol::kmb::faults::kVbat, 1},
        {"pneumatics compressor current", {0, 0, 0, 0, 0x3F, 0xF0, 0, 0}, protocol::vxm::kCompressorCurrent, 0x3FF},
        {"pneumatics solenoid volts", {0, 0, 0, 0x80, 0x40, 0, 0, 0}, protocol::vxm::kSolenoidVolts, 0x201},
        {"pneumatics enabled", {0, 0, 0, 0, 0, 0x04, 0, 0}, protocol::vxm::kEnabled, 1},
        {"tirrel last calibration error", {0, 0, 0, 0, 0, 0xFE, 0, 0}, tirrel::general_status::kLastCalibrationError,
         -2},
        {"tirrel temperature calibration", {0, 0, 0, 0, 0, 0x02, 0, 0},
         tirrel::general_status::kTemperatureCalibration, 2},
        {"tirrel robot locked", {0, 0, 0, 0x04, 0, 0, 0, 0}, tirrel::general_status::kRobotLocked, 1},
        {"tirrel fused flags", {0, 0, 0x0B, 0, 0, 0, 0, 0}, tirrel::fused_heading::kFlags, 0xB},
        {"tirrel fused sticky faults", {0, 0, 0, 0, 0, 0x81, 0, 0}, tirrel::fused_heading::kStickyFaults, 0x81},
        {"tirrel accelerometer in g", {0, 0, 0, 0, 0, 0, 0, 0x04}, tirrel::accelerometer::kInG, 1},
        {"tirrel boot into motion", {0x04, 0, 0, 0, 0, 0, 0, 0}, tirrel::kBootIntoMotion, 1},
        {"vortisk faults now", {0, 0, 0, 0, 0, 0x0A, 0xBC, 0}, protocol::vortisk::health::kFaultsNow, 0xABC},
        {"vortisk sticky high", {0, 0, 0, 0, 0x5A, 0, 0, 0}, protocol::vortisk::health::kFaultsStickyHigh, 0x5A},
        {"vortisk sticky low", {0, 0, 0, 0, 0, 0xC0, 0, 0}, protocol::vortisk::health::kFaultsStickyLow, 0xC},
        {"vortisk robot enabled", {0, 0, 0x80, 0, 0, 0, 0, 0}, protocol::vortisk::health::kRobotEnabled, 1},
        {"IO board LED C", {0, 0, 0x0F, 0xFC, 0, 0, 0, 0}, gantrel::bus_voltage::kLed[2], 0x3FF},
        {"IO board zero on index", {0, 0, 0, 0x02, 0, 0, 0, 0}, gantrel::bus_voltage::kZeroOnIndexEnable, 1},
        {"IO board robot locked", {0, 0, 0, 0, 0, 0, 0, 0x08}, gantrel::inputs::kRobotLocked, 1},
        {"IO board encoded position", {0xFF, 0xFF, 0xFE, 0, 0, 0, 0, 0x10}, gantrel::pwm_input::kEncodedPosition,
         -16},
        {"IO board encoded velocity", {0, 0, 0, 0, 0, 0x01, 0x00, 0}, gantrel::pwm_input::kEncodedVelocity, 0x800},
    };
    for (const FieldCase& c : cases) {
        // EXPECT rather than ASSERT, so one wrong layout does not hide the rows after it; the name
        // tells which row failed.
        EXPECT_EQ(protocol::ReadAny(c.frame.data(), c.field), c.value) << c.name;
    }
}

// Covers values whose low bits come in an earlier byte than their high bits, the reverse of the
// big-endian fields in the table above.
TEST(SelfTestFields, LedControllerSplitFieldsAndColours) {
    namespace lumetta = protocol::lumetta;
    // Byte 6 is shared by both fault fields: its low nibble 2 goes above byte 5 to make 0x234, and
    // its high nibble 5 goes below byte 7 to make 0xAB5.
    const Frame power{0, 0, 0, 0, 0, 0x34, 0x52, 0xAB};
    EXPECT_EQ(protocol::ReadSplit(power.data(), lumetta::status_power::kFaultsNow), 0x234);
    EXPECT_EQ(protocol::ReadSplit(power.data(), lumetta::status_power::kFaultsSticky), 0xAB5);

    // Byte 2 is shared as well. Bit 0 of 0x81 is the ninth bit of the offset, giving 0x1FF; the
    // other seven bits, 0x40, are the low part of the pixel count, and byte 3 adds 2 << 7, giving
    // 0x140.
    const Frame slot{0x03, 0xFF, 0x81, 0x02, 0, 0, 0, 0};
    EXPECT_EQ(protocol::ReadField(slot.data(), lumetta::status_animation_slot::kType), 3);
    EXPECT_EQ(protocol::ReadSplit(slot.data(), lumetta::status_animation_slot::kOffset), 0x1FF);
    EXPECT_EQ(protocol::ReadSplit(slot.data(), lumetta::status_animation_slot::kPixels), 0x140);

    // Each LED takes two bytes, low byte first, with red in the low five bits, green in the next
    // six and blue in the top five. Bytes 0xE5 0x9C form 0x9CE5, which splits into blue 19, green
    // 39 and red 5.
    const Frame colours{0xE5, 0x9C, 0xFF, 0xFF, 0, 0, 0x1F, 0};
    const auto first = lumetta::status_colours::ReadLed(colours.data(), 0);
    EXPECT_EQ(first.red, 5);
    EXPECT_EQ(first.green, 39);
    EXPECT_EQ(first.blue, 19);
    const auto second = lumetta::status_colours::ReadLed(colours.data(), 1);
    EXPECT_EQ(second.red, 31);
    EXPECT_EQ(second.green, 63);
    EXPECT_EQ(second.blue, 31);
    // Index 3 reads bytes 6-7, the last pair in the frame; 0x1F in the low byte is full red and
    // nothing else.
    const auto last = lumetta::status_colours::ReadLed(colours.data(), 3);
    EXPECT_EQ(last.red, 31);
    EXPECT_EQ(last.green, 0);
}

}  // namespace

}  // namespace self_test_fields_test
