/*
 * Checks the LED controller's self-test report character by character against hand-written 8-byte
 * frames. FullSet puts the frames into numbered slots, Format runs the formatter on them with a
 * chosen firmware version, and the result is compared with expected text pieces joined in report
 * order. Further tests take a slot away or change single bytes to show which pieces depend on
 * them. The last two tests call the animation-line and colour-number helpers directly.
 */
#include "diagnostics/selftest/formatters/lumetta_self_test.h"

#include <gtest/gtest.h>

#include <sstream>

#include "self_test_frames.h"

namespace lumetta_self_test_test {

namespace st = zorv::aldrith::diagnostics::selftest;
using selftest_test::DeviceWithFirmware;
using selftest_test::Format;
using selftest_test::Frame;
using selftest_test::SlotSet;

namespace {

// 12 V, 1.6 A, 30 'C, 4.992 V; output short now; hardware and thermal sticky.
constexpr Frame kPower{0xE0, 0x2E, 25, 30, 156, 0x00, 0x12, 0x10};
// Modulating at duty 128, capacity 300, locked, not enabled.
constexpr Frame kModulation{0, 0, 0, 128, 0, 0, 0x90, 0xA5};
constexpr Frame kAnimations{0, 0, 0, 0, 0, 10, 0, 0};
// LED0 black, LED1 white, LED2 red 1, LED3 green 1.
constexpr Frame kColoursLow{0x00, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x20, 0x00};
// All zero but present, so LED4 to LED7 are printed as black rows. Leaving the slot empty is a
// different case: then no colour row is printed, not even for the LEDs of the low frame.
constexpr Frame kColoursHigh{};
// Rainbow at offset 300 for 50 pixels; an unknown type.
constexpr Frame kRainbow{96, 44, 101, 0, 0, 0, 0, 0};
// Same offset and count bytes as kRainbow, so only the type 5 can be the reason that no line
// appears for it.
constexpr Frame kUnknownAnimation{5, 44, 101, 0, 0, 0, 0, 0};

// The position in the list is the slot number: 0 power, 2 modulation, 3 animation limit, 4 and 5
// colours, 6 onwards animations. Slot 6 is therefore reported as animation slot 0. The resize
// fills the remaining slots with nullopt.
SlotSet FullSet() {
    std::vector<std::optional<Frame>> frames{kPower,      Frame{},      kModulation, kAnimations,
                                             kColoursLow, kColoursHigh, kRainbow,    std::nullopt,
                                             kUnknownAnimation};
    frames.resize(16);
    return SlotSet(frames);
}

// Modulation is duty over 255: 128 / 255 = 50.1961%. The colour table's heading belongs to this
// piece and not to kColourLines, because it is still printed when a colour frame is missing.
const std::string kStatusLines =
    "\nBattery:12.00 V\nOutput Current:1.60 A\n5V Line Voltage:4.99 V\nDevice Temperature:30 'C\n"
    "VBat output is modulating at 50.1961%\n"
    "\nMaximum LED Capacity: 300\n"
    "\nProduct Breakout\n"
    "      +----------------------+\n"
    "  +5v | LED0 LED1 LED2 LED3  | Vin\n"
    "  Vout|                      | Gnd\n"
    "  DIO | LED7 LED6 LED5 LED4  | CAN L\n"
    "  Gnd +----------------------+ CAN H\n"
    "\n"
    "Animation slot 0 running Rainbow at offset        300 for 50 Pixels\n"
    "\nSelf-Test Approx LED Values\n"
    "  (NOTE: These are approximations of Lumettas 8-bit values)\n\n"
    "        Red   Green   Blue\n";
// Each LED takes two bytes, low byte first. LED2 is 0x0001, red step 1, shown as 15; LED3 is
// 0x0020, green step 1, shown as 7; 0xFFFF gives 255 in all three columns.
const std::string kColourLines =
    "  LED0    0      0      0    \n"
    "  LED1  255    255    255    \n"
    "  LED2   15      0      0    \n"
    "  LED3    0      7      0    \n"
    "  LED4    0      0      0    \n"
    "  LED5    0      0      0    \n"
    "  LED6    0      0      0    \n"
    "  LED7    0      0      0    \n";
const std::string kFlagLines = "\nFRC Locked:1\nRobot is enabled:0\n";
const std::string kFaultLines =
    "\n              (Fault)         (Now)   (Sticky) \n"
    "\t        Hardware Fault :       0        1\n"
    "  Output Short Detected :       1        0\n"
    "          Thermal Fault :       0        1\n";
// The 10 comes from byte 5 of kAnimations in slot 3.
const std::string kLimitLine = "\nMaximum number of simultaneous animations: 10\n";

TEST(FormatLumettaSelfTest, FullFrameSetGolden) {
    // Starts at a value other than the expected 0, so the check below fails if Format never stores
    // the formatter's result.
    int result = -1;
    EXPECT_EQ(Format(st::FormatLumettaSelfTest, FullSet(), DeviceWithFirmware(20, 1), &result),
              kStatusLines + kColourLines + kFlagLines + kFaultLines + kLimitLine);
    EXPECT_EQ(result, 0);
}

TEST(FormatLumettaSelfTest, MissingSlots) {
    // One missing colour frame drops all eight rows, because neither half is printed alone. The
    // heading at the end of kStatusLines stays.
    const std::string noColours = kStatusLines + kFlagLines + kFaultLines + kLimitLine;
    EXPECT_EQ(Format(st::FormatLumettaSelfTest, FullSet().Without({4}), DeviceWithFirmware(20, 1)), noColours);
    EXPECT_EQ(Format(st::FormatLumettaSelfTest, FullSet().Without({5}), DeviceWithFirmware(20, 1)), noColours);
    EXPECT_EQ(Format(st::FormatLumettaSelfTest, FullSet().Without({3}), DeviceWithFirmware(20, 1)),
              kStatusLines + kColourLines + kFlagLines + kFaultLines);
    // Without slot 0 or slot 2 even the fault and colour blocks go. The animation limit still
    // prints, and firmware 19.0 puts the update warning in front.
    for (size_t missing : {0u, 2u}) {
        EXPECT_EQ(Format(st::FormatLumettaSelfTest, FullSet().Without({missing}), DeviceWithFirmware(19, 0)),
                  "FIRMWARE MUST BE UPDATED!\n" + kLimitLine)
            << missing;
    }
}

TEST(FormatLumettaSelfTest, OutputModesAndOldFirmwareFaults) {
    struct ModeCase {
        uint8_t byte6;
        const char* line;
    };
    // Bits 4-3 of byte 6 select the output line: 0 is on, 1 is off, 2 is modulating (0x90 in
    // kModulation), and 3 prints no line at all.
    const ModeCase modes[] = {{0x80, "VBat output is on\n"}, {0x88, "VBat output is off\n"}, {0x98, ""}};
    for (const ModeCase& m : modes) {
        Frame modulation = kModulation;
        // Capacity is split over two bytes: 0x80 >> 5 gives the low part 4, and byte 7 gives 0xA5
        // & 0x3F = 37, so 37 * 8 + 4 = 300 in each mode.
        modulation[6] = m.byte6;  // capacity bits 2-0 stay 4
        auto slots = FullSet();
        slots.frames[2] = modulation;
        const std::string report = Format(st::FormatLumettaSelfTest, SlotSet(slots.frames), DeviceWithFirmware(20, 1));
        EXPECT_NE(report.find(std::string("4.99 V\nDevice Temperature:30 'C\n") + m.line + "\nMaximum LED Capacity: 300\n"),
                  std::string::npos)
            << report;
    }

    // The note stands in for the thermal row on firmware 20.0. It is left out when that row is
    // printed, and on 20.1.
    const std::string tooOld = "Firmware < 20.1.0.0, too old for feature\n";
    Frame quiet = kPower;
    quiet[5] = quiet[6] = quiet[7] = 0;
    Frame noThermal = kPower;
    noThermal[7] = 0x00;  // hardware sticky only
    struct FaultCase {
        const char* what;
        Frame power;
        int minor;
        std::string faults;
    };
    const FaultCase cases[] = {
        {"quiet on 20.0: the old heading and the note", quiet, 0,
         "\n        (Fault)         (Now)   (Sticky) \n" + tooOld},
        {"quiet on 20.1: nothing", quiet, 1, ""},
        {"rows without thermal on 20.0: the note follows", noThermal, 0,
         "\n              (Fault)         (Now)   (Sticky) \n"
         "\t        Hardware Fault :       0        1\n"
         "  Output Short Detected :       1        0\n" +
             tooOld},
        {"thermal row shown on 20.0: no note", kPower, 0, kFaultLines},
    };
    for (const FaultCase& c : cases) {
        auto slots = FullSet();
        slots.frames[0] = c.power;
        const std::string report =
            Format(st::FormatLumettaSelfTest, SlotSet(slots.frames), DeviceWithFirmware(20, c.minor));
        // The flag lines, the fault text and the limit line are searched as one string, so an
        // empty fault text proves that nothing was printed between the two neighbours.
        EXPECT_NE(report.find(kFlagLines + c.faults + kLimitLine), std::string::npos) << c.what << "\n" << report;
    }
}

TEST(WriteAnimationLine, EveryTypeText) {
    struct Case {
        uint8_t type;
        const char* text;
    };
    const Case cases[] = {
        {0, " running Manual Mode at offset    "},   {80, " is Cleared at offset             "},
        {96, " running Rainbow at offset        "},  {97, " running Larson Scanner at offset "},
        {98, " running Color Flow at offset     "},  {99, " running RGB Fade at offset       "},
        {100, " running Single Fade at offset    "}, {101, " running Fire at offset           "},
        {102, " running Strobe at offset         "}, {103, " running Twinkle at offset        "},
        {104, " running Twinkle Off at offset    "},
    };
    // Offset is byte 1 plus bit 0 of byte 2 as bit 8: 255 + 256 = 511. Count is the other seven
    // bits of byte 2 plus two bits of byte 3: 127 + 3 * 128 = 511. The texts are padded to one
    // width so that the offset starts in the same column.
    for (const Case& c : cases) {
        // Offset 511, count 511: every bit of both fields.
        const uint8_t frame[8] = {c.type, 0xFF, 0xFF, 0x03, 0, 0, 0, 0};
        std::ostringstream report;
        st::WriteAnimationLine(report, frame, 9);
        EXPECT_EQ(report.str(), std::string("Animation slot 9") + c.text + "511 for 511 Pixels\n");
    }
    // These values lie next to the named types 0, 80 and 96 to 104, plus the largest byte. An
    // unknown type writes nothing, not even a line end.
    for (uint8_t unknown : {1, 79, 81, 95, 105, 255}) {
        const uint8_t frame[8] = {unknown, 1, 2, 3, 0, 0, 0, 0};
        std::ostringstream report;
        st::WriteAnimationLine(report, frame, 0);
        EXPECT_EQ(report.str(), "") << int{unknown};
    }
}

// The values sit on both sides of each change in digit count, where a padding mistake would shift
// the colour columns.
TEST(ColourValueText, PadsToThreeThenFourBlanks) {
    EXPECT_EQ(st::ColourValueText(0), "  0    ");
    EXPECT_EQ(st::ColourValueText(9), "  9    ");
    EXPECT_EQ(st::ColourValueText(10), " 10    ");
    EXPECT_EQ(st::ColourValueText(99), " 99    ");
    EXPECT_EQ(st::ColourValueText(100), "100    ");
    EXPECT_EQ(st::ColourValueText(255), "255    ");
}

}  // namespace

}  // namespace lumetta_self_test_test
