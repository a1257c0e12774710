// The pieces of the motor-controller report: names, number texts, motor leads, the PID frames in
// both layouts, the loop headings, the trajectory lines, and every fault row with its explanation.

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics/selftest/formatters/motor_controller_faults.h"
#include "diagnostics/selftest/formatters/motor_controller_loops.h"
#include "diagnostics/selftest/formatters/motor_controller_texts.h"

namespace st = zorv::aldrith::diagnostics::selftest;

namespace {

using Frame = std::array<uint8_t, 8>;

// A mode without a name, such as 4, 8, 14 or the negative -1, gives an empty string and not an
// error or a placeholder.
TEST(ControlModeName, EveryNamedModeAndTheGaps) {
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "PercentOutput"},  {1, "Pos Closed Loop"}, {2, "Vel Closed Loop"},     {3, "Current Closed Loop"},
        {4, ""},               {5, "Follower"},        {6, "Motion Profile"},      {7, "Motion Glide"},
        {8, ""},               {10, "Motion Profile Arc"}, {13, "Music Tone"},     {14, ""},
        {15, "No Drive"},      {-1, ""}};
    for (const auto& [mode, name] : cases) EXPECT_EQ(st::ControlModeName(mode), name) << mode;
}

// Only 1 and 2 have their own text; 3 falls back to the same word as 0.
TEST(MotionProfileOutputName, EnabledHoldOtherwiseDisabled) {
    EXPECT_EQ(st::MotionProfileOutputName(0), "Disabled");
    EXPECT_EQ(st::MotionProfileOutputName(1), "Enabled");
    EXPECT_EQ(st::MotionProfileOutputName(2), "Hold");
    EXPECT_EQ(st::MotionProfileOutputName(3), "Disabled");
}

// Full scale is 1023 for the output and 127 for the feed-forward. 512 / 1023 is 50.0489%, which
// rounds to 50.05, but the nearest binary number lies just below that and the cut leaves 50.04.
// The feed-forward byte can hold -128, which would exceed 100% and so is limited first.
TEST(OutputTexts, PercentVoltsAndFeedForward) {
    EXPECT_EQ(st::OutputPercentText(512), "50.04%") << "rounded to 50.05, then cut from the binary fraction";
    EXPECT_EQ(st::OutputPercentText(-512), "-50.04%");
    EXPECT_EQ(st::OutputPercentText(1023), "100.00%");
    EXPECT_EQ(st::OutputPercentText(0), "0.00%");
    EXPECT_EQ(st::AppliedVoltsText(1023, 12.0), " [12.00 V]");
    EXPECT_EQ(st::AppliedVoltsText(-1023, 4.0), " [-4.00 V]");
    EXPECT_EQ(st::ArbFeedFwdPercentText(127), "100.00%");
    EXPECT_EQ(st::ArbFeedFwdPercentText(-128), "-100.00%") << "limited to -127";
    EXPECT_EQ(st::ArbFeedFwdPercentText(0), "0.00%");
}

struct LeadsCase {
    const char* name;
    int32_t output;
    bool inverted, brake, brushless;
    const char* expected;
};

// For brushed motors forward output puts the voltage on M+, reverse puts it on M-, and inversion
// swaps the two. At zero output the brake flag decides between both leads at 0 V and both off. The
// uneven blanks, as in "M+:0 V" and "12.00V", are part of the expected text. Brushless motors show
// a direction instead of voltages: reverse and inverted cancel out, which gives counter-clockwise
// again, and at neutral both directions are listed.
const LeadsCase kLeads[] = {
    {"BrushedForward", 1023, false, false, false, "Motor Leads: M+: 12.00 V  M-: 0 V"},
    {"BrushedForwardInverted", 1023, true, false, false, "Motor Leads (Inverted): M+: 0 V  M-: 12.00V"},
    {"BrushedReverse", -1023, false, false, false, "Motor Leads: M+:0 V  M-: 12.00V"},
    {"BrushedReverseInverted", -1023, true, false, false, "Motor Leads (Inverted): M+: 12.00 V  M-: 0 V"},
    {"BrushedNeutralBrake", 0, false, true, false, "Motor Leads: M+: 0 V    M-: 0 V"},
    {"BrushedNeutralCoastInverted", 0, true, false, false, "Motor Leads (Inverted): M+/M- off"},
    {"BrushlessForward", 5, false, false, true, "Inverted: F  |  Drive Direction:counter-clockwise (positive)."},
    {"BrushlessReverseInverted", -5, true, false, true, "Inverted: T  |  Drive Direction:counter-clockwise (negative)."},
    {"BrushlessNeutral", 0, true, true, true,
     "Inverted: T  |  Drive Direction:clockwise (positive), counter-clockwise (negative)."},
};

class MotorLeads : public testing::TestWithParam<LeadsCase> {};

TEST_P(MotorLeads, Text) {
    const LeadsCase& c = GetParam();
    // The bus is fixed at 12.0 V, so an output of 1023 gives exactly the 12.00 in the table.
    EXPECT_EQ(st::MotorLeadsText(c.output, c.inverted, c.brake, c.brushless, 12.0), c.expected);
}

INSTANTIATE_TEST_SUITE_P(MotorLeadsText, MotorLeads, testing::ValuesIn(kLeads),
                         [](const testing::TestParamInfo<LeadsCase>& info) { return std::string(info.param.name); });

TEST(DecodePidFrame, CompactLayoutScalesEachFieldByItsFlag) {
    Frame sensor1{};  // the layout flag is byte 7 bit 4 of the PID-1 sensor frame
    sensor1[7] = 0x10;
    // error -1 (22 bits) x8, accumulator 1 (21 bits), derivative 4095 (13 bits) x8.
    const Frame pid{0x3F, 0xFF, 0xFF, 0xA0, 0x00, 0x01, 0x7F, 0xF8};
    // The low 22 bits of the first three bytes are all ones, so the error is -1, times 8. The top
    // three bits of byte 3 are the scale flags: 0xA0 sets those of error and derivative and leaves
    // the accumulator's clear. The derivative is 0x7FF8 >> 3 = 4095, the largest positive 13-bit
    // value, which must not come out negative.
    const st::PidValues v = st::DecodePidFrame(sensor1.data(), pid.data());
    EXPECT_EQ(v.error, -8);
    EXPECT_EQ(v.accumulator, 1);
    EXPECT_EQ(v.derivative, 4095 * 8);
}

// With the layout flag clear there is no scaling, and the fields are 24, 24 and 16 bits, high byte
// first. 0xFFFFFE reads as -2 and 0xFED4 as -300, so sign extension is checked at both widths.
TEST(DecodePidFrame, WideLayoutUsesWholeBytes) {
    const Frame sensor1{};
    // error -2 over bytes 0-2, accumulator 0x123456, derivative -300.
    const Frame pid{0xFF, 0xFF, 0xFE, 0x12, 0x34, 0x56, 0xFE, 0xD4};
    const st::PidValues v = st::DecodePidFrame(sensor1.data(), pid.data());
    EXPECT_EQ(v.error, -2);
    EXPECT_EQ(v.accumulator, 0x123456);
    EXPECT_EQ(v.derivative, -300);
}

// A slot or feedback code of -1 and an empty position text mean unknown, and each drops its own
// line. Slot 0 is a real slot and must be printed, so the test for unknown cannot be a test for
// zero.
TEST(WritePidHeader, LeavesOutWhatIsUnknown) {
    std::ostringstream all, none;
    st::WritePidHeader(all, "PID0 (primary)", 0, 4, "Pos: 1u   |   Vel: 2u/100ms");
    st::WritePidHeader(none, "PID1 (aux)", -1, -1, "");
    EXPECT_EQ(all.str(), "PID0 (primary)\n  Feedback: Tach\n  Pos: 1u   |   Vel: 2u/100ms\n  Slot Select: 0\n");
    EXPECT_EQ(none.str(), "PID1 (aux)\n");
}

TEST(WriteTrajectoryLines, TargetsFeedForwardValidityAndSlot) {
    // Position 10 x8, velocity -1, feed-forward -64, valid.
    const Frame frame{0x00, 0x00, 0x0A, 0xFF, 0xFF, 0xC0, 0x00, 0x06};
    std::ostringstream known, unknown;
    // In byte 7, bit 2 is valid, bit 1 scales the position by 8 and bit 0 the velocity. 0x06
    // therefore gives 10 * 8 = 80 but leaves the velocity at -1. The feed-forward is -64 / 127 =
    // -50.39%.
    st::WriteTrajectoryLines(known, frame.data(), 1);
    // The PID slot is passed in separately from the frame, and -1 leaves out only its line.
    st::WriteTrajectoryLines(unknown, frame.data(), -1);
    const std::string lines = "  Targets:Pos: 80u   |   Vel: -1u/100ms\n  ArbFeedFwd:-50.39%\n  Valid:T\n";
    EXPECT_EQ(known.str(), lines + "  PID Slot:1\n");
    EXPECT_EQ(unknown.str(), lines);
}

// ---- Fault rows ---------------------------------------------------------------------------------------

// One bit of one frame.
struct Bit {
    // The enumerators are used as indexes into the frames array in ExactBlock, and their order is
    // also the argument order of MotorControllerFaultText. All three must stay in step.
    enum Which { kGeneral, kFeedback0, kFeedback1, kSecond } frame;
    int byte, bit;
};

struct FaultCase {
    const char* name;
    std::vector<Bit> bits;
    // The complete text, with heading and explanation; empty when no bit is set, because the
    // heading appears only above at least one row.
    std::string expected;
};

const std::string kHeading = "\nFaults\n                (Fault)         (Now)   (Sticky) \n";
// At most one explanation is printed, chosen in the order reset, spike, low voltage. A bit in
// either column is enough to choose it.
const std::string kReset =
    "\n  A fault associated with a full device reset occurred  \n"
    "  (Reset during enable, supply unstable, or supply overvoltage). \n"
    "  This can happen if a breaker trip event occurs.\n\n";
const std::string kSpike =
    "\n  Motor drive disabled due to supply voltage spike below 4.9V.\n"
    "  Check battery and cable/power path.  This can be caused by an\n"
    "  intermittent-short/electrical-arc/spark event in power harness.\n\n";
const std::string kLow =
    "\n  Supply voltage is less than 6.5V.  Check battery and cable/power path.  \n"
    "  Motor drive can still be requested however some robot-controllers \n"
    "  (main controller) may disable robot to protect itself.\n\n";

using B = Bit;
// Rows of the first table take the current bit from the general frame and the sticky bit mostly
// from kFeedback0; API error and Robot Enable Dither use kFeedback1. In the second-fault frame the
// sticky bit lies four bytes after the current one, for example byte 2 bit 2 and byte 6 bit 2 for
// the stator limit. Bits in a case may be listed in any order, since the rows follow the table
// order.
const FaultCase kFaultCases[] = {
    {"NoFaults", {}, ""},
    {"FwdLimitNow", {{B::kGeneral, 0, 2}}, kHeading + "         Fwd Limit Switch:        1        0\n"},
    {"FwdLimitSticky", {{B::kFeedback0, 6, 3}}, kHeading + "         Fwd Limit Switch:        0        1\n"},
    {"RevLimit", {{B::kGeneral, 0, 1}, {B::kFeedback0, 6, 2}}, kHeading + "         Rev Limit Switch:        1        1\n"},
    {"FwdSoftLimit", {{B::kGeneral, 3, 4}, {B::kFeedback0, 6, 1}},
     kHeading + "           Fwd Soft Limit:        1        1\n"},
    {"RevSoftLimit", {{B::kGeneral, 3, 3}, {B::kFeedback0, 6, 0}},
     kHeading + "           Rev Soft Limit:        1        1\n"},
    {"UnderVbat", {{B::kGeneral, 0, 3}}, kHeading + "               Under Vbat:        1        0\n" + kLow},
    {"UnderVbatSticky", {{B::kFeedback0, 6, 4}}, kHeading + "               Under Vbat:        0        1\n" + kLow},
    {"ResetDuringEnable", {{B::kGeneral, 0, 4}, {B::kFeedback0, 7, 2}},
     kHeading + "             Reset Dur En:        1        1\n" + kReset},
    {"ApiError", {{B::kGeneral, 0, 7}, {B::kFeedback1, 5, 5}}, kHeading + "                API error:        1        1\n"},
    {"HardwareFailureHasNoStickyColumn", {{B::kGeneral, 0, 0}},
     kHeading + "         Hardware Failure:        1        \n"},
    {"SensorOutOfPhase", {{B::kGeneral, 0, 5}, {B::kFeedback0, 7, 5}},
     kHeading + "        Sens Out Of Phase:        1        1\n"},
    {"SensorOverflow", {{B::kGeneral, 0, 6}, {B::kFeedback0, 7, 6}},
     kHeading + "            Sens Overflow:        1        1\n"},
    {"RemoteLossOfSignal", {{B::kGeneral, 6, 4}},
     kHeading + "               Remote LOS:        1        0  Remote Sensor is missing on the bus.  Check the remote "
                "sensor, limit switch, soft limit source.\n"},
    {"RemoteLossOfSignalSticky", {{B::kFeedback0, 6, 5}},
     kHeading + "               Remote LOS:        0        1  Remote Sensor is missing on the bus.  Check the remote "
                "sensor, limit switch, soft limit source.\n"},
    {"RobotEnableDither", {{B::kFeedback1, 5, 4}}, kHeading + "      Robot Enable Dither:        0        1\n"},
    {"DeviceTemperature", {{B::kSecond, 3, 0}, {B::kSecond, 7, 0}},
     kHeading + " Device Temperature Fault:        1        1\n"},
    {"CpuTemperature", {{B::kSecond, 2, 7}}, kHeading + "    CPU Temperature Fault:        1        0\n"},
    {"NeutralBrakeCurrentLimit", {{B::kSecond, 6, 4}}, kHeading + " Neutral Brake Curr Limit:        0        1\n"},
    {"SupplyUnstable", {{B::kSecond, 2, 5}}, kHeading + "  Supply Unstable Voltage:        1        0\n" + kReset},
    {"StatorCurrentLimit", {{B::kSecond, 2, 2}, {B::kSecond, 6, 2}},
     kHeading + "        Stator Curr Limit:        1        1\n"},
    {"SupplyCurrentLimit", {{B::kSecond, 2, 3}}, kHeading + "        Supply Curr Limit:        1        0\n"},
    {"SupplyOvervoltage", {{B::kSecond, 6, 6}}, kHeading + "       Supply Overvoltage:        0        1\n" + kReset},
    {"ExcessiveUnderVbat", {{B::kSecond, 3, 7}}, kHeading + "     Excessive Under Vbat:        1        0\n" + kSpike},
    {"PersistentStorage", {{B::kSecond, 7, 2}}, kHeading + "   Persis Storage Failure:        0        1\n"},
    {"IntegratedSensorFailed", {{B::kSecond, 3, 4}, {B::kSecond, 7, 4}},
     kHeading + " Integrated Sensor Failed:        1        1\n"},
    {"BothTablesOneHeadingInOrder", {{B::kSecond, 2, 2}, {B::kGeneral, 0, 0}, {B::kGeneral, 0, 2}},
     kHeading + "         Fwd Limit Switch:        1        0\n" + "         Hardware Failure:        1        \n" +
         "        Stator Curr Limit:        1        0\n"},
    {"ResetExplainedBeforeSpikeBeforeLow", {{B::kGeneral, 0, 3}, {B::kSecond, 3, 7}, {B::kSecond, 2, 6}},
     kHeading + "               Under Vbat:        1        0\n" + "       Supply Overvoltage:        1        0\n" +
         "     Excessive Under Vbat:        1        0\n" + kReset},
    {"SpikeBeforeLow", {{B::kGeneral, 0, 3}, {B::kSecond, 7, 7}},
     kHeading + "               Under Vbat:        1        0\n" + "     Excessive Under Vbat:        0        1\n" + kSpike},
};

class FaultRows : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultRows, ExactBlock) {
    const FaultCase& c = GetParam();
    std::array<Frame, 4> frames{};
    // The bits are merged with OR into zeroed frames, so several faults can share a byte: bits 0
    // and 2 of general byte 0 give 0x05.
    for (const Bit& b : c.bits) frames[b.frame][b.byte] |= static_cast<uint8_t>(1u << b.bit);
    EXPECT_EQ(st::MotorControllerFaultText(frames[0].data(), frames[1].data(), frames[2].data(), frames[3].data()),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(MotorControllerFaultText, FaultRows, testing::ValuesIn(kFaultCases),
                         [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// A null pointer stands for a frame that was not received. The first table needs both the general
// and the first sensor frame, so the hardware failure is not shown without the latter, although
// its row has no sticky value.
TEST(MotorControllerFaultText, MissingFramesLeaveOutTheirTable) {
    Frame general{}, feedback0{}, second{};
    general[0] = 0x01;    // hardware failure
    feedback0[6] = 0x08;  // fwd limit sticky
    second[2] = 0x04;     // stator current limit
    EXPECT_EQ(st::MotorControllerFaultText(general.data(), nullptr, nullptr, second.data()),
              kHeading + "        Stator Curr Limit:        1        0\n")
        << "the first table needs the sensor frame; only the second set present: heading, then its rows";
    // A sensor frame alone gives an empty text, without even the heading, although its sticky
    // limit bit is set.
    EXPECT_EQ(st::MotorControllerFaultText(nullptr, feedback0.data(), nullptr, nullptr), "");
    EXPECT_EQ(st::MotorControllerFaultText(general.data(), feedback0.data(), nullptr, nullptr),
              kHeading + "         Fwd Limit Switch:        0        1\n" + "         Hardware Failure:        1        \n")
        << "without the PID-1 frame the API-error sticky bit reads 0";
}

}  // namespace
