/*
 * Pins the exact text of one device's self-test report, built from raw status frames and a
 * firmware version. The constants are frames that FullSet joins in slot order; the tests drop or
 * alter a slot, pass the set through Format and compare the whole report, its start, its tail or a
 * passage inside it. Bytes and expected text depend on each other, so editing a shared frame
 * changes the numbers several tests expect. Altered frames are local copies, so no state passes
 * from one test to another.
 */
#include "diagnostics/selftest/formatters/vortisk_self_test.h"

#include <gtest/gtest.h>

#include "self_test_frames.h"

namespace vortisk_self_test_test {

namespace st = zorv::aldrith::diagnostics::selftest;
using selftest_test::DeviceWithFirmware;
using selftest_test::Frame;
using selftest_test::Format;
using selftest_test::SlotSet;

namespace {

// Position 4096 counts, velocity 100, absolute 1024 (unsigned).
constexpr Frame kMotion{0x00, 0x02, 0x00, 0x00, 0x01, 0x90, 0x40, 0x00};
// 12 V, magnet ideal, syncs to absolute, locked and enabled; hardware fault now, magnet sticky.
constexpr Frame kHealth{160, 0xD0, 0xA0, 0x00, 0x08, 0x00, 0x01, 0x00};
// Text bytes, not packed numbers. With this frame in slot 3 and the coefficient in slot 4, the
// report is in rotations.
constexpr Frame kUnitRotations{'_', '_', '_', '_', '_', '_', '0', '3'};
// 1/4096 rotation per count, time base 2 (per min).
constexpr Frame kCoefficient{0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08};

// The list order gives the slot numbers that Without() takes: 0 motion, 1 health, 2 blank, 3 unit,
// 4 coefficient.
SlotSet FullSet() { return SlotSet({kMotion, kHealth, Frame{}, kUnitRotations, kCoefficient}); }

const char* const kFaultHeading = "\n        (Fault)         (Now)   (Sticky) \n";

// The velocity is in counts per 100 ms: 100 / 4096 x 600 = 14.648 rotations per minute. The result
// starts at -1, so the last check shows that the call stored 0.
TEST(FormatVortiskSelfTest, FullFrameSetGolden) {
    int result = -1;
    EXPECT_EQ(Format(st::FormatVortiskSelfTest, FullSet(), DeviceWithFirmware(20, 1), &result),
              std::string("Integrated Sensor:1.000 rotations\n"
                          "  Position:1.000 rotations\n"
                          "  Velocity:14.648 rotations per min\n"
                          "  Absolute Position (unsigned):0.250 rotations\n"
                          "  On power cycle, sensor position syncs to the \"Absolute Position\", currently: 0.250 "
                          "rotations.\n"
                          "\n  Magnet Field Strength: Ideal\n  Magnet LED is green.\n"
                          "\nBattery:12.00 V\n"
                          "\nFRC Locked:1\nRobot is enabled:1\n") +
                  kFaultHeading +
                  "   Hardware Fault :       1        0\n"
                  "  Magnet Too Weak :       0        1\n");
    EXPECT_EQ(result, 0);
}

// Losing either unit frame drops both, even though the other is still present. The same counts
// then read 1024 / 4096 x 360 = 90 degrees and 100 / 4096 x 360 x 10 = 87.891 degrees per second.
TEST(FormatVortiskSelfTest, MissingUnitFramesFallBackToDegreesPerSecond) {
    for (size_t missing : {3u, 4u}) {
        const std::string report = Format(st::FormatVortiskSelfTest, FullSet().Without({missing}), DeviceWithFirmware(20, 1));
        // With a start position of 0, rfind matches at the very beginning or not at all, so this
        // is a prefix check and the rest of the report is left open.
        EXPECT_EQ(report.rfind("Snapshot missing some frames from Vortisk\n"
                               "Defaulting to units of Degrees and Velocity Scalar of Seconds\n"
                               "Integrated Sensor:360.000 degrees\n"
                               "  Position:360.000 degrees\n"
                               "  Velocity:87.891 degrees per sec\n"
                               "  Absolute Position (unsigned):90.000 degrees\n",
                               0),
                  0u)
            << report;
    }
}

// Without motion or health there are no sensor lines and no missing-frames note either. Firmware
// 19.255 is old enough to produce a head line, which must then be the entire report.
TEST(FormatVortiskSelfTest, MissingMotionOrHealthLeavesOnlyTheHeadLines) {
    for (size_t missing : {0u, 1u}) {
        EXPECT_EQ(Format(st::FormatVortiskSelfTest, FullSet().Without({missing}), DeviceWithFirmware(19, 255)),
                  "FIRMWARE MUST BE UPDATED!\n")
            << missing;
    }
    // Slot 2 is gathered but never shown.
    EXPECT_EQ(Format(st::FormatVortiskSelfTest, FullSet().Without({2}), DeviceWithFirmware(20, 1)),
              Format(st::FormatVortiskSelfTest, FullSet(), DeviceWithFirmware(20, 1)));
}

TEST(FormatVortiskSelfTest, OldFirmwareReportsMagnetFaultAsTooOld) {
    // Bytes 4 to 6 carry the fault bits. Clearing them removes the fault rows, so the firmware
    // version alone decides whether the magnet note appears.
    Frame quiet = kHealth;
    quiet[4] = quiet[5] = quiet[6] = 0;
    const std::string tooOld = "  Magnet Too Weak : Firmware < 20.1.0.0, too old for feature\n";
    struct Case {
        const char* what;
        Frame health;
        int minor;
        std::string tail;
    };
    const Case cases[] = {
        {"20.0 without faults: heading and the single row", quiet, 0, std::string(kFaultHeading) + tooOld},
        {"20.1 without faults: nothing", quiet, 1, "Robot is enabled:1\n"},
        {"20.0 with the magnet row shown: no note", kHealth, 0,
         "   Hardware Fault :       1        0\n  Magnet Too Weak :       0        1\n"},
    };
    for (const Case& c : cases) {
        const std::string report =
            Format(st::FormatVortiskSelfTest, SlotSet({kMotion, c.health, Frame{}, kUnitRotations, kCoefficient}),
                DeviceWithFirmware(20, c.minor));
        // Guards the subtraction below: a report shorter than the tail would wrap the unsigned
        // position and make substr throw.
        ASSERT_GE(report.size(), c.tail.size()) << c.what;
        EXPECT_EQ(report.substr(report.size() - c.tail.size()), c.tail) << c.what;
    }
    Frame otherFault = quiet;
    otherFault[6] = 0x10;  // a fault bit without a row: heading once, then the note
    const std::string report = Format(st::FormatVortiskSelfTest,
                                   SlotSet({kMotion, otherFault, Frame{}, kUnitRotations, kCoefficient}),
                                   DeviceWithFirmware(20, 0));
    // One joined search string proves the order: the heading follows the enabled line directly,
    // and the note follows the heading with no fault row or second heading between them.
    EXPECT_NE(report.find(std::string("enabled:1\n") + kFaultHeading + tooOld), std::string::npos) << report;
}

TEST(FormatVortiskSelfTest, SignedAbsoluteAndMagnetStrengths) {
    // The reading sits above the low four bits of bytes 6 and 7, so 0xFFF0 is -1 count: -1 / 4096
    // x 360 = -0.088. The unit frames are absent below, hence degrees.
    Frame motion = kMotion;
    motion[5] |= 0x02;  // signed
    motion[6] = 0xFF;
    motion[7] = 0xF0;
    const std::string report =
        Format(st::FormatVortiskSelfTest, SlotSet({motion, kHealth, std::nullopt, std::nullopt, std::nullopt}),
            DeviceWithFirmware(20, 1));
    EXPECT_NE(report.find("  Absolute Position (signed):-0.088 degrees\n"), std::string::npos) << report;

    struct Case {
        uint8_t byte1;
        const char* lines;
    };
    // The top two bits of byte 1 give the strength: 0x00, 0x40 and 0x80 are 0, 1 and 2. Strength 3
    // is covered by the 0xD0 in kHealth.
    const Case cases[] = {
        {0x00, "  Magnet Field strength cannot be determined.\n\n"},
        {0x40, "  Magnet Field Strength: Too far/ too close\n  Magnet LED is red.\n"},
        {0x80, "  Magnet Field Strength: Adequate (slightly reduced accuracy)\n  Magnet LED is orange.\n"},
    };
    for (const Case& c : cases) {
        Frame health = kHealth;
        health[1] = c.byte1;  // also start-up strategy 0
        const std::string text = Format(st::FormatVortiskSelfTest, SlotSet({kMotion, health, Frame{}, kUnitRotations, kCoefficient}),
                                     DeviceWithFirmware(20, 1));
        EXPECT_NE(text.find(std::string("  On power cycle, sensor position resets to zero.\n\n") + c.lines),
                  std::string::npos)
            << text;
    }
}

}  // namespace

}  // namespace vortisk_self_test_test
