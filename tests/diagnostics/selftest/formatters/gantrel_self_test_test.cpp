/*
 * Feeds hand-built frames to the Gantrel formatter and compares its whole text and result code.
 * The expected text is put together from blocks that each belong to one frame, so leaving out a
 * slot shows which lines depend on it. Firmware below version 4 gets only an update notice.
 */
#include "diagnostics/selftest/formatters/gantrel_self_test.h"

#include <gtest/gtest.h>

#include "self_test_frames.h"

namespace st = zorv::aldrith::diagnostics::selftest;
using selftest_test::DeviceWithFirmware;
using selftest_test::Format;
using selftest_test::Frame;
using selftest_test::SlotSet;

namespace {

// LED A 1023, B 512, C 0; auto-zero polarity set, enable clear; battery 12 V.
constexpr Frame kOutputs{0xFF, 0xE0, 0x00, 0x01, 0x00, 80, 0x00, 0x00};
// Position -2 (x8), velocity 3; pins SCL, LIMF, QuadA, QuadIdx, CLK, MISO high; locked.
constexpr Frame kInputs{0xFF, 0xFF, 0xFE, 0x00, 0x03, 0x85, 0x55, 0x08};
// Pulse position 100, velocity 5 (x8), period 3907.
constexpr Frame kPwm{0x00, 0x00, 0x64, 0x01, 0xE8, 0x60, 0x00, 0xA8};

// The duty is scaled by 1023: A is 1023 / 1023 = 100.0 and B is 512 / 1023 = 50.05, shown as 50.0.
const std::string kOutputLines = "Battery(V):12.00\n\nLED Output\nA(%):100.0  |  B(%):50.0  |  C(%):0.0\n";
const std::string kInputLines =
    "\nQuad/MagEnc(rel)\nPos: -16u   |   Vel: 3u/100ms\n"
    "Pin I2C_SCL:1\nPin I2C_SDA:0\nPin LIMF:1\nPin LIMR:0\nPin QuadA:1\nPin QuadB:0\nPin QuadIdx:1\n"
    "Pin SPI_CLK_PWM0:1\nPin SPI_MOSI_PWM1:0\nPin SPI_MISO_PWM2:1\nPin SPI_CSP_PWM3:0\n";
// 3907 counts of 0.256 us make 1000.192 us, and one turn in that time is about 59988 RPM.
const std::string kPwmLines =
    "  Period: 1000.2 us\n  Velocity(if Tachometer): 102380 u/100ms | 59988.00 RPM\n"
    "  PosEncodedPulse Pos: 100u   |   Vel: 40u/100ms\n";
const std::string kZeroLines = "\nZeroQuadOnIdxPol:1\nZeroQuadOnIdxEn:0\n";
const std::string kLockLine = "\nFRC Locked:1\n";

TEST(FormatGantrelSelfTest, FramesAndMissingSlots) {
    struct Case {
        const char* what;
        SlotSet slots;
        int minor;
        int result;
        std::string expected;
    };
    // A missing PWM frame just drops its block, but missing outputs or inputs give -124 while the
    // other lines are still written. The zeroing lines come from the outputs frame and the lock
    // line from the inputs frame, though both are printed last.
    const Case cases[] = {
        {"all frames", SlotSet({kOutputs, kInputs, kPwm, kPwm, kPwm, kPwm}), 0, 0,
         kOutputLines + kInputLines + "\nPWM Input 0\n" + kPwmLines + "\nPWM Input 1\n" + kPwmLines +
             "\nPWM Input 2\n" + kPwmLines + "\nPWM Input 3\n" + kPwmLines + kZeroLines + kLockLine},
        {"only PWM input 2", SlotSet({kOutputs, kInputs, std::nullopt, std::nullopt, kPwm, std::nullopt}), 0, 0,
         kOutputLines + kInputLines + "\nPWM Input 2\n" + kPwmLines + kZeroLines + kLockLine},
        {"inputs missing: -124, no pins, no lock", SlotSet({kOutputs, std::nullopt}), 0, -124,
         kOutputLines + kZeroLines},
        {"outputs missing: -124", SlotSet({std::nullopt, kInputs}), 0, -124, kInputLines + kLockLine},
    };
    for (const Case& c : cases) {
        // Starts at 1, which no case expects, so a result that is never stored is noticed.
        int result = 1;
        EXPECT_EQ(Format(st::FormatGantrelSelfTest, c.slots, DeviceWithFirmware(4, c.minor), &result), c.expected)
            << c.what;
        EXPECT_EQ(result, c.result) << c.what;
    }
}

TEST(FormatGantrelSelfTest, FirmwareBelowFourMustBeUpdated) {
    const SlotSet none({std::nullopt, std::nullopt});
    // 3.255 is the highest version below 4.0, so the minor number cannot lift it over the limit.
    EXPECT_EQ(Format(st::FormatGantrelSelfTest, none, DeviceWithFirmware(3, 255)), "FIRMWARE MUST BE UPDATED!\n");
    EXPECT_EQ(Format(st::FormatGantrelSelfTest, none, DeviceWithFirmware(4, 0)), "");
}

}  // namespace
