/*
 * Pins the exact text that the KMB and VXM report writers produce from eight-byte frames spelled
 * out in hex. The channel and VXM tests go through small helpers that run a writer on a fresh
 * string stream, expect a return of 0 and hand back the text. Whole-report comparisons fix
 * wording, order and padding. The table tests change one or two bytes or the firmware minor
 * version and compare only the start or the end of the report.
 */
#include "diagnostics/selftest/formatters/panel_self_test.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "self_test_frames.h"

namespace st = zorv::aldrith::diagnostics::selftest;
using selftest_test::Frame;

namespace {

// Channels 0, 3, 4, 80, 1023, 8.
constexpr Frame kChannels{0x00, 0x00, 0x30, 0x10, 80, 0xFF, 0xC0, 0x80};

// Takes the writer as a function pointer so the three channel writers share one path. The check is
// EXPECT_EQ because gtest's fatal ASSERT macros compile only in functions that return void.
std::string Channels(int (*writer)(std::ostream&, const uint8_t*, int, int), const Frame& frame, int major, int minor) {
    std::ostringstream report;
    EXPECT_EQ(writer(report, frame.data(), major, minor), 0);
    return report.str();
}

TEST(WriteKmbChannels, LabelsAndBothCurrentScales) {
    // The readings are ten bits wide, high bits first: channel 1 joins the low six bits of byte 1
    // (0) to the high four of byte 2 (3), giving 3. At 1.25 a count is worth 0.125 A, so 80
    // becomes 10.00. Digits are cut, not rounded: 3 gives 0.375 and prints 0.37, and 1023 gives
    // 127.875 and prints 127.87.
    EXPECT_EQ(Channels(st::WriteKmbChannels0To5, kChannels, 1, 25),
              "Channel  0 (A):     0.00\n"
              "Channel  1 (A):     0.37\n"
              "Channel  2 (A):     0.50\n"
              "Channel  3 (A):    10.00\n"
              "Channel  4 (A):   127.87\n"
              "Channel  5 (A):     1.00\n");
    // At 1.24 the same counts follow another line, about 0.067 A per count above roughly 1.53 A,
    // so 80 gives 6.91 and 1023 gives 70.31. Counts 0 and 3 both print as a bound, "< 1.73",
    // instead of a value.
    EXPECT_EQ(Channels(st::WriteKmbChannels6To11, kChannels, 1, 24),
              "Channel  6 (A):  < 1.73\n"
              "Channel  7 (A):  < 1.73\n"
              "Channel  8 (A):     1.80\n"
              "Channel  9 (A):     6.91\n"
              "Channel 10 (A):    70.31\n"
              "Channel 11 (A):     2.06\n");
}

TEST(WriteKmbChannels, LastFrameBatteryAndTemperature) {
    struct Case {
        const char* what;
        uint8_t battery;
        uint8_t temperature;
        int minor;
        const char* tail;
    };
    // Battery count 160 reads 12.00 at 1.25 but 8.86 at 1.24, while temperature count 66 reads
    // 0.29 at both, so only the battery scale changes between these versions.
    const Case cases[] = {
        {"1.25 battery scale", 160, 66, 25, "Battery(V) :   12.00\n   Temp(C) :    0.29\n"},
        {"1.24 battery scale", 160, 66, 24, "Battery(V) :    8.86\n   Temp(C) :    0.29\n"},
        {"below freezing: minus after the padding", 160, 0, 25, "Battery(V) :   12.00\n   Temp(C) :   -67.85\n"},
    };
    for (const Case& c : cases) {
        Frame frame = kChannels;
        // Four ten-bit channels fill bytes 0 to 4, so bytes 6 and 7 can be replaced without
        // disturbing channels 12 to 15.
        frame[6] = c.battery;
        frame[7] = c.temperature;
        const std::string text = Channels(st::WriteKmbChannels12To15, frame, 1, c.minor);
        EXPECT_EQ(text.substr(0, 16), "Channel 12 (A): ") << c.what;
        EXPECT_NE(text.find("Channel 15 (A): "), std::string::npos) << c.what;
        EXPECT_EQ(text.find("Channel 16"), std::string::npos) << c.what;
        EXPECT_EQ(text.substr(text.size() - std::string(c.tail).size()), c.tail) << c.what;
    }
}

TEST(WriteKmbFaults, BitsAndChannelFields) {
    // Bytes 0 and 1 read the same in either bit order, so it is the sticky pair 0x01 0x02 that
    // pins the printing order: byte 2 first, high bit first. Byte 4 is 0x98, three set bits,
    // matching the three single flags expected at 1.
    const Frame frame{0x80, 0x01, 0x01, 0x02, 0x98, 0, 0, 0};
    std::ostringstream report;
    EXPECT_EQ(st::WriteKmbFaults(report, frame.data()), 0);
    EXPECT_EQ(report.str(),
              "FaultHardwareStatus : 1\n"
              "Current FAULTS : 1000000000000001\n"
              "FaultTemp : 0\n"
              "FaultVbat : 1\n"
              "Current FAULTS : 0000000100000010    (sticky)    \n"
              "StickyFaultTemp : 1\n"
              "StickyFaultVbat : 0\n");
}

// Solenoids 0 and 2 on; compressor on, closed loop, sticky current-too-high; enabled, sticky short;
// battery raw 160, solenoid raw 384, compressor raw 64.
constexpr Frame kVxmFirst{0x05, 0x45, 160, 96, 0x04, 0x05, 0, 0};
// Solenoid 7 fault; sticky current-too-low.
constexpr Frame kVxmSecond{0x80, 0x10, 0, 0, 0, 0, 0, 0};

std::string Vxm(const Frame& first, const Frame& second, int minor) {
    std::ostringstream report;
    EXPECT_EQ(st::WriteVxmStatus(report, first.data(), second.data(), 1, minor), 0);
    return report.str();
}

// Builds the eight fault rows with a 1 only in the row of the given solenoid. An index outside 0
// to 7, such as -1, leaves every row at 0.
std::string SolenoidRows(int faulty) {
    std::string rows;
    for (int n = 0; n < 8; ++n) {
        rows += "     Solen " + std::to_string(n) + "                " + (n == faulty ? "1" : "0") + "          \n";
    }
    return rows;
}

TEST(WriteVxmStatus, GoldenOnNewFirmware) {
    // The solenoid count is byte 3 followed by the top two bits of byte 4, 96 * 4 + 0 = 384. The
    // compressor count is the low six bits of byte 4 and the top four of byte 5, 4 * 16 + 0 = 64.
    // The low nibble of byte 5 is left for flags.
    EXPECT_EQ(Vxm(kVxmFirst, kVxmSecond, 39),
              "\n"
              "VXM is enabled.\n"
              "Compressor is close-looped on sensor\n"
              "Comp Is On\n"
              "Pressure is not full\n"
              "\n"
              "     (Fault)                (Now)    (Sticky)\n"
              " Comp Curr Too High  0          1\n"
              " Comp Short Circuit    0          1     Most likely the compressor output was shorted\n"
              "    Solenoid Fuse        0          0\n"
              " Comp Curr Too Low   0          1     Most likely the compressor is not connected. \n" +
                  SolenoidRows(7) +
                  "Solen 0 is ON\nSolen 1 is OFF\nSolen 2 is ON\nSolen 3 is OFF\n"
                  "Solen 4 is OFF\nSolen 5 is OFF\nSolen 6 is OFF\nSolen 7 is OFF\n"
                  "\n"
                  "     Battery (V):   12.00\n"
                  "    Solenoid (V):   12.00\n"
                  "Compressor (A):    2.00\n");
}

TEST(WriteVxmStatus, FirmwareThresholdsPickTheScales) {
    struct Case {
        int minor;
        const char* supply;
    };
    // The minors sit in pairs on each side of a change: the solenoid scale, and its trailing " V",
    // switch between 30 and 31, the battery and compressor scales between 38 and 39.
    const Case cases[] = {
        {30, "     Battery (V):    9.44\n    Solenoid (V):    9.51 V\nCompressor (A):    1.29\n"},
        {31, "     Battery (V):    9.44\n    Solenoid (V):   12.00\nCompressor (A):    1.29\n"},
        {38, "     Battery (V):    9.44\n    Solenoid (V):   12.00\nCompressor (A):    1.29\n"},
        {39, "     Battery (V):   12.00\n    Solenoid (V):   12.00\nCompressor (A):    2.00\n"},
    };
    for (const Case& c : cases) {
        const std::string report = Vxm(kVxmFirst, kVxmSecond, c.minor);
        const std::string tail = c.supply;
        EXPECT_EQ(report.substr(report.size() - tail.size()), tail) << c.minor;
    }
}

TEST(WriteVxmStatus, StateLinesAndFaultExplanations) {
    struct Case {
        const char* what;
        uint8_t byte1;
        uint8_t byte5;
        const char* expected;
    };
    const Case cases[] = {
        {"hardware issue, closed loop off", 0x20, 0x04,
         "\nVXM has a hardware issue.\nVXM is enabled.\nClose-Loop has been forced off by deployed code.\n"},
        {"closed loop while disabled", 0x40, 0x00,
         "\nVXM IS NOT ENABLED!  If robot is enabled maybe the ID is wrong?\n"
         "Close-Looping is ON, but VXM is DISABLED.\n"},
        {"current too high now", 0x50, 0x04,
         "\nVXM is enabled.\nCompressor is close-looped on sensor but a fault was detected.\n"},
        {"short circuit now", 0xC0, 0x06,
         "\nVXM is enabled.\nCompressor is close-looped on sensor but a fault was detected.\nComp Is Off\n"
         "Pressure is full.\n"},
    };
    for (const Case& c : cases) {
        const Frame first{0, c.byte1, 0, 0, 0, c.byte5, 0, 0};
        const std::string report = Vxm(first, Frame{}, 39);
        // A reverse search limited to position 0 succeeds only if the report starts with the
        // expected text, so the later lines are free to differ.
        EXPECT_EQ(report.rfind(c.expected, 0), 0u) << c.what << "\n" << report;
    }
    const std::string quiet = Vxm(Frame{}, Frame{}, 39);
    // The newline directly after the second 0 matters: it shows that the "Most likely" explanation
    // is absent when the fault is not set.
    EXPECT_NE(quiet.find(" Comp Short Circuit    0          0\n"), std::string::npos);
    EXPECT_NE(quiet.find(" Comp Curr Too Low   0          0\n"), std::string::npos);
    EXPECT_NE(quiet.find(SolenoidRows(-1)), std::string::npos);
}

}  // namespace
