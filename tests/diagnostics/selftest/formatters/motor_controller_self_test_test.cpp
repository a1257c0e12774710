/*
 * Runs the complete motor-controller self-test report over a set of hand-written frames and
 * compares it with a golden text joined from named blocks. BrushedSet supplies the frames by slot,
 * Device sets the model id and firmware, and Report runs the formatter and checks its return
 * value. The parameterized tests then empty one slot at a time or move the firmware across its
 * thresholds. The remaining tests cover the brushless variant, a second model id and the stored
 * configuration. The blocks must match both the frames and the golden order, so a changed frame
 * byte usually means a changed block.
 */
#include "diagnostics/selftest/formatters/motor_controller_self_test.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "diagnostics/config2/groups/motor_controller_group.h"
#include "self_test_frames.h"

namespace motor_controller_self_test_test {

namespace st = zorv::aldrith::diagnostics::selftest;
namespace config2 = zorv::aldrith::diagnostics::config2;
using selftest_test::Frame;
using selftest_test::SlotSet;

namespace {

// The two ids differ only in the top byte. With the second one the report leaves out the
// quadrature and analog blocks and the temperature.
constexpr uint32_t kQrkId = 0x02040003;
constexpr uint32_t kPellanId = 0x01040003;

// A brushed controller, every frame written out by hand.
// Fwd limit fault now; forward open, reverse closed; output 512; mode 1; brake; vcomp; enabled;
// slots 2 / 1; limit switches overridden off.
constexpr Frame kGeneral{0x04, 0x00, 0x00, 0x82, 0x00, 0x41, 0x20, 0x8D};
// Position 1000, velocity -25, supply current 20 (2.50 A); sticky: fwd limit, under vbat, reset.
constexpr Frame kFeedback0{0x00, 0x03, 0xE8, 0xFF, 0xE7, 0x05, 0x18, 0x04};
// Position 4096, velocity 100 x8, auto-zero on index; pins A and index, two index edges.
constexpr Frame kQuadrature{0x00, 0x10, 0x00, 0x00, 0x64, 0x00, 0x03, 0xA2};
// 12.00 V, quadrature feedback, auto-zero on forward limit; analog 512 / 3; 30 degrees.
constexpr Frame kAnalogTempVbat{160, 0x20, 0x00, 0x02, 0x00, 0x00, 0x03, 0x0F};
// Position 2048 x8, period 4000, velocity 40.
constexpr Frame kPulseWidth{0x00, 0x08, 0x00, 0x01, 0xF4, 0x00, 0x05, 0x10};
// Underrun seen, output enabled, last point, primary slot 3, aux slot 2, aux points held; 7 points, 10 ms.
constexpr Frame kMotionProfile{0x5E, 0x14, 7, 10, 0, 0, 0, 0};
// Position 300, velocity -5 x8, feed-forward 64, valid.
constexpr Frame kTrajectory0{0x00, 0x01, 0x2C, 0xFF, 0xFB, 64, 0x00, 0x05};
// Nothing plugged in; bitrate 10000 (1000 kbps); 3 disconnects.
constexpr Frame kAccessoryPort{0, 0, 0x27, 0x10, 0, 0, 0, 3};
// Position 1000, velocity -25, sticky API error, analog feedback; compact layout, locked.
constexpr Frame kFeedback1{0x00, 0x03, 0xE8, 0xFF, 0xE7, 0x22, 0x00, 0x30};
// Compact layout: error 100, accumulator 50 x8, derivative -3.
constexpr Frame kPidLoop0{0x00, 0x00, 0x64, 0x40, 0x00, 50, 0xFF, 0xE8};
// Zeros, but present: the aux loop still prints its error line with three zeros, whereas an empty
// slot removes the line.
constexpr Frame kPidLoop1{};
// Position -2, velocity 0, feed-forward -127, not valid.
constexpr Frame kTrajectory1{0xFF, 0xFF, 0xFE, 0x00, 0x00, 0x81, 0x00, 0x00};
// Neutral brake current limit, now and sticky.
constexpr Frame kSecondFaults{0, 0, 0x10, 0, 0, 0, 0x10, 0};

// The order must follow the kMc slot constants, because the tests below remove and replace frames
// by those names. The four nullopt entries keep the later frames at their right index and the list
// at its full length.
SlotSet BrushedSet() {
    return SlotSet({kGeneral, kFeedback0, kQuadrature, kAnalogTempVbat, kPulseWidth, kMotionProfile, kTrajectory0,
                    kAccessoryPort, kFeedback1, kPidLoop0, kPidLoop1, kTrajectory1, std::nullopt, kSecondFaults,
                    std::nullopt, std::nullopt, std::nullopt});
}

st::SelfTestDevice Device(uint32_t id, int major, int minor) {
    st::SelfTestDevice d = selftest_test::DeviceWithFirmware(major, minor);
    d.idWord = id;
    return d;
}

// The return value is checked here, so each test that goes through this helper also requires the
// formatter to return 0.
std::string Report(const SlotSet& slots, const st::SelfTestDevice& device, bool integrated = false) {
    std::ostringstream report;
    EXPECT_EQ(st::FormatMotorControllerSelfTest(report, slots.View(), device, integrated), 0);
    return report.str();
}

const std::string kHead =
    "Device enabled\n"
    "Motor Type: Brushed\n"
    "Mode:1:Pos Closed Loop | Output:50.04% [6.00 V]\n"
    "Motor Leads: M+: 6.00 V  M-: 0 V\n"
    "Brake during neutral\n"
    "VCompEn:T CurrLimited:F\n";
// This block draws on five frames: the feedback name from kAnalogTempVbat, position and velocity
// from kFeedback0, the slot from kGeneral, the error line from kPidLoop0, and that line's layout
// flag from kFeedback1. The accumulator is 50 * 8 = 400.
const std::string kPid0 =
    "\nPID0 (primary)\n"
    "  Feedback: Quad/MagEnc(rel)\n"
    "  Pos: 1000u   |   Vel: -25u/100ms\n"
    "  Slot Select: 2\n"
    "  Err: 100 u   |   iacc: 400 u-ms   |   derr: -3 u/ms\n";
// Position and velocity equal those of PID0 on purpose of the frames' equal bytes, so a search for
// that line alone cannot tell the two loops apart.
const std::string kPid1 =
    "\nPID1 (aux)\n"
    "  Feedback: Analog Pot/Enc\n"
    "  Pos: 1000u   |   Vel: -25u/100ms\n"
    "  Slot Select: 1\n"
    "  Err: 0 u   |   iacc: 0 u-ms   |   derr: 0 u/ms\n";
const std::string kQuad =
    "\nQuad/MagEnc(rel)\n"
    "  Pos: 4096u   |   Vel: 800u/100ms\n"
    "  Pins: A: 1   |   B: 0   |   Idx: 1   |    IdxEdges:2\n";
const std::string kAnalog = "\nAnalog: Pos: 512u   |   Vel: 3u/100ms   |   ADC:512   |   1.7 V\n";
// Position is 2048 * 8 = 16384. A period of 4000 counts prints as 1024.0 us, that is 0.256 us a
// count. One turn in 1024 us is 58593.75 RPM, printed without its fraction as 58593.00.
const std::string kPulse =
    "\nPulseWidth/MagEnc(abs)\n"
    "  Pos: 16384u   |   Vel: 40u/100ms\n"
    "  Period: 1024.0 us\n"
    "  Velocity(if Tachometer): 100000 u/100ms | 58593.00 RPM\n";
const std::string kExecuter =
    "\nMotion Profile Executer: \n"
    "  Output: Enabled\n"
    "  Duration (ms): 10\n"
    "  IsLast: T\n"
    "  Buffer is Full: F\n"
    "  TrajPt Count: 7\n"
    "  Buffer holds both Primary and Aux Pts\n"
    "  MPE has has underrun at least once during profile\n";
// Velocity is -5 * 8 = -40 and feed-forward is 64 / 127 = 50.39%. The PID slot is not in this
// frame: it comes from kMotionProfile.
const std::string kTraj0 =
    "\nMotion Profile (primary)\n"
    "  Targets:Pos: 300u   |   Vel: -40u/100ms\n"
    "  ArbFeedFwd:50.39%\n"
    "  Valid:T\n"
    "  PID Slot:3\n";
// The position bytes 0xFFFFFE are a signed 24-bit value, hence -2.
const std::string kTraj1 =
    "\nMotion Profile (aux)\n"
    "  Targets:Pos: -2u   |   Vel: 0u/100ms\n"
    "  ArbFeedFwd:-100.00%\n"
    "  Valid:F\n"
    "  PID Slot:2\n";
const std::string kPort = "\nGadgeteer device not plugged in.   Bitrate:1000kbps.   Disconnect Count:3\n";
const std::string kLimits =
    "\nLimit Switches\n"
    "  Forward:Open\n"
    "  Reverse:Closed\n"
    "  Limit Switch feature has been overridden OFF\n";
// The line joins two frames: LimF comes from kAnalogTempVbat and QuadIdx from kQuadrature. It
// disappears when either is missing.
const std::string kAutoZero = "\nAuto Zero Position Feature En: LimF = On   |   QuadIdx = On\n";
const std::string kFaultHeading = "\nFaults\n                (Fault)         (Now)   (Sticky) \n";
// Three of the sticky bits come from kFeedback0, but the API error bit comes from kFeedback1.
const std::string kFirstRows =
    "         Fwd Limit Switch:        1        1\n"
    "               Under Vbat:        0        1\n"
    "             Reset Dur En:        0        1\n"
    "                API error:        0        1\n";
const std::string kSecondRow = " Neutral Brake Curr Limit:        1        1\n";
// Printed because of the sticky reset bit. The under-voltage bit is set too, but only one
// explanation is given and the reset one comes first.
const std::string kResetExplanation =
    "\n  A fault associated with a full device reset occurred  \n"
    "  (Reset during enable, supply unstable, or supply overvoltage). \n"
    "  This can happen if a breaker trip event occurs.\n\n";
const std::string kSupply = "I-Supply: 2.50A    |    Bus: 12.00V    |    Temp: 30C\n";
const std::string kLocked = "\nFRC Locked:1\n";
const std::string kMissing = "Some frames are missing, make sure latest firmware is flashed.\n";

// Joined while the program starts, in definition order within this source file, so the pieces have
// to be defined above this line. Moving one below it would put an unfinished string into the
// golden text.
const std::string kGolden = kHead + kPid0 + kPid1 + kQuad + kAnalog + kPulse + kExecuter + kTraj0 + kTraj1 + kPort +
                            kLimits + kAutoZero + kFaultHeading + kFirstRows + kSecondRow + kResetExplanation + "\n" +
                            kSupply + kLocked;

TEST(FormatMotorControllerSelfTest, FullBrushedFrameSetGolden) {
    EXPECT_EQ(Report(BrushedSet(), Device(kQrkId, 22, 0)), kGolden);
}

// Each slot left out: the texts that go, and those that come instead.
struct MissingCase {
    // Becomes part of the test name through the generator at INSTANTIATE_TEST_SUITE_P, so it must
    // be unique and contain only letters, digits and underscores.
    const char* name;
    size_t slot;
    std::vector<std::string> gone;
    std::vector<std::string> added;
};

// The missing-frames warning is expected just for General, Feedback0 and AnalogTempVbat. Some
// texts run over two lines to be unambiguous, such as the PID0 position together with "Slot
// Select: 2". Without Feedback1 both loops lose their error line, since the layout flag is in that
// frame. Without the bus voltage the line end after the output percentage goes too, which gives
// "50.04%Brake".
const MissingCase kMissingCases[] = {
    {"General", st::kMcGeneral,
     {kHead, "  Slot Select: 2\n", "  Slot Select: 1\n", kLimits, kFirstRows, kResetExplanation},
     {kMissing, kFaultHeading + kSecondRow + "\n" + kSupply}},
    {"Feedback0", st::kMcFeedback0,
     {"  Pos: 1000u   |   Vel: -25u/100ms\n  Slot Select: 2", kFirstRows, "I-Supply: 2.50A    |    "},
     {kMissing, "  Feedback: Quad/MagEnc(rel)\n  Slot Select: 2\n", kFaultHeading + kSecondRow + "\nBus: 12.00V"}},
    {"Quadrature", st::kMcQuadrature, {kQuad, kAutoZero}, {kPulse}},
    {"AnalogTempVbat", st::kMcAnalogTempVbat,
     {" [6.00 V]\n", "Motor Leads: M+: 6.00 V  M-: 0 V\n", "  Feedback: Quad/MagEnc(rel)\n", kAnalog, kAutoZero,
      "Bus: 12.00V    |    Temp: 30C"},
     {kMissing, "Output:50.04%Brake during neutral\n", "I-Supply: 2.50A    |    \n"}},
    {"PulseWidth", st::kMcPulseWidth, {kPulse}, {}},
    {"MotionProfile", st::kMcMotionProfile, {kExecuter, "  PID Slot:3\n", "  PID Slot:2\n"}, {}},
    {"Trajectory0", st::kMcTrajectory0, {kTraj0}, {}},
    {"AccessoryPort", st::kMcAccessoryPort, {kPort}, {}},
    {"Feedback1", st::kMcFeedback1,
     {"  Feedback: Analog Pot/Enc\n", "  Err: 100 u", "  Err: 0 u", "                API error:", kLocked},
     {"\nPID1 (aux)\n  Slot Select: 1\n\nQuad"}},
    {"PidLoop0", st::kMcPidLoop0, {"  Err: 100 u   |   iacc: 400 u-ms   |   derr: -3 u/ms\n"}, {}},
    {"PidLoop1", st::kMcPidLoop1, {"  Err: 0 u   |   iacc: 0 u-ms   |   derr: 0 u/ms\n"}, {}},
    {"Trajectory1", st::kMcTrajectory1, {kTraj1}, {}},
    {"SecondFaults", st::kMcSecondFaults, {kSecondRow}, {}},
};

class MissingSlot : public testing::TestWithParam<MissingCase> {};

TEST_P(MissingSlot, LeavesOutItsBlocksOnly) {
    const MissingCase& c = GetParam();
    const std::string report = Report(BrushedSet().Without({c.slot}), Device(kQrkId, 22, 0));
    for (const std::string& text : c.gone) {
        // Guards the table itself: a text with a typing mistake would never be found in the
        // shortened report and would pass the next check for the wrong reason.
        ASSERT_NE(kGolden.find(text), std::string::npos) << "not in the full report: " << text;
        EXPECT_EQ(report.find(text), std::string::npos) << "still there: " << text << "\n" << report;
    }
    for (const std::string& text : c.added) EXPECT_NE(report.find(text), std::string::npos) << text << "\n" << report;
    // When the warning is expected it comes before everything else. In the other cases the report
    // must begin with the enable line; rfind with position 0 matches only at the very start.
    if (c.added.empty() || c.added.front() != kMissing) {
        EXPECT_NE(report.rfind("Device enabled", 0), std::string::npos) << "the report still starts at the top";
    }
}

INSTANTIATE_TEST_SUITE_P(FormatMotorControllerSelfTest, MissingSlot, testing::ValuesIn(kMissingCases),
                         [](const testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

// The loop headings are printed without any condition, while the fault heading and the
// limit-switch block stay away. The final line ends are what remains around the empty supply line.
TEST(FormatMotorControllerSelfTest, NoFramesAtAllGiveTheWarningAndTheBareLoopHeadings) {
    const SlotSet none(std::vector<std::optional<Frame>>(st::kMotorControllerSlotCount));
    EXPECT_EQ(Report(none, Device(kQrkId, 22, 0)), kMissing + "\nPID0 (primary)\n\nPID1 (aux)\n\n\n");
}

// ---- Firmware thresholds and the music-mode lines ---------------------------------------------------

struct FirmwareCase {
    const char* name;
    bool integrated;
    int major, minor;
    bool updateWarning;
    std::string musicLine;  // in mode 13; empty: none
};

// The pairs sit on both sides of each limit: the brushed model stops warning at 20.0 and the
// brushless one at 20.3. The music frequency starts earlier, at 20.2, so that case shows the
// update warning and the frequency together.
const FirmwareCase kFirmwareCases[] = {
    {"Brushed19_255", false, 19, 255, true, "Music features NOT AVAILABLE on this product.\n"},
    {"Brushed20_0", false, 20, 0, false, "Music features NOT AVAILABLE on this product.\n"},
    {"Brushless20_1", true, 20, 1, true, "Music features require firmware 20.2 or greater.\n"},
    {"Brushless20_2", true, 20, 2, true, "Music frequency (Hz):-440\n"},
    {"Brushless20_3", true, 20, 3, false, "Music frequency (Hz):-440\n"},
};

class FirmwareThreshold : public testing::TestWithParam<FirmwareCase> {};

TEST_P(FirmwareThreshold, UpdateWarningAndMusicLine) {
    const FirmwareCase& c = GetParam();
    Frame general{};
    general[5] = 13;
    // Signed and high byte first: 0xFE48 is 65096, and 65096 - 65536 = -440.
    constexpr Frame kMusic{0, 0, 0, 0, 0xFE, 0x48, 0, 0};  // -440 Hz
    std::vector<std::optional<Frame>> frames(st::kMotorControllerSlotCount);
    frames[st::kMcGeneral] = general;
    frames[st::kMcMusicFrequency] = kMusic;
    const std::string report = Report(SlotSet(frames), Device(kQrkId, c.major, c.minor), c.integrated);
    // The analog frame is absent, so no voltage and no line end follow the percentage and the
    // music line is attached directly to "0.00%". Only this opening part is compared.
    const std::string head = kMissing + (c.updateWarning ? "FIRMWARE MUST BE UPDATED!\n" : "") +
                             "Device NOT ENABLED!\nMotor Type: " + (c.integrated ? "Brushless" : "Brushed") +
                             "\nMode:13:Music Tone | Output:0.00%" + c.musicLine + "Coast during neutral\n";
    EXPECT_EQ(report.substr(0, head.size()), head) << report;
}

INSTANTIATE_TEST_SUITE_P(FormatMotorControllerSelfTest, FirmwareThreshold, testing::ValuesIn(kFirmwareCases),
                         [](const testing::TestParamInfo<FirmwareCase>& info) { return std::string(info.param.name); });

// Model and firmware both allow the frequency here, so the empty slot alone is the reason. The
// result is no music line at all, not one of the two messages.
TEST(FormatMotorControllerSelfTest, MusicFrequencyNeedsItsFrame) {
    Frame general{};
    general[5] = 13;
    std::vector<std::optional<Frame>> frames(st::kMotorControllerSlotCount);
    frames[st::kMcGeneral] = general;
    const std::string report = Report(SlotSet(frames), Device(kQrkId, 22, 0), true);
    EXPECT_NE(report.find("Output:0.00%Coast during neutral\n"), std::string::npos) << report;
}

// ---- The brushless and the other family's controller -------------------------------------------------

// Integrated sensor: position -4096, velocity 300, syncs to absolute, absolute 1500 signed (-548).
constexpr Frame kIntegratedSensor{0xFF, 0xFE, 0x00, 0x00, 0x04, 0xB1, 0xDD, 0xC0};
// Stator 12.34 A, supply -1.5 A, little-endian.
constexpr Frame kCurrents{0, 0, 0, 0, 0xD2, 0x04, 0x6A, 0xFF};
// Device 45 degrees, processor -3.
constexpr Frame kTemperatures{0x02, 0xDF, 0xFD, 0, 0, 0, 0, 0};

// The absolute position 1500 is more than half of the 2048 units in a turn, so its signed form is
// 1500 - 2048 = -548. The temperatures are two signed 12-bit values packed in three bytes: 0x02D
// is 45 and 0xFFD is -3.
TEST(FormatMotorControllerSelfTest, BrushlessModelShowsItsIntegratedSensorCurrentsAndTemperatures) {
    SlotSet slots = BrushedSet();
    slots = SlotSet([&] {
        auto f = slots.frames;
        f[st::kMcCurrents] = kCurrents;
        f[st::kMcIntegratedSensor] = kIntegratedSensor;
        f[st::kMcTemperatures] = kTemperatures;
        return f;
    }());
    const std::string report = Report(slots, Device(kQrkId, 22, 0), true);
    EXPECT_NE(report.find("Motor Type: Brushless\n"), std::string::npos);
    EXPECT_NE(report.find("\nInverted: F  |  Drive Direction:counter-clockwise (positive).\n"), std::string::npos);
    // The leading line end matters: the same sensor name also appears after "Feedback: " in the
    // PID0 block, which is still allowed here.
    EXPECT_EQ(report.find("\nQuad/MagEnc(rel)\n"), std::string::npos) << "no quadrature block";
    EXPECT_EQ(report.find("Analog: "), std::string::npos) << "no analog block";
    EXPECT_NE(report.find("\nIntegrated Sensor\n"
                          "  Position:-4096.000 units\n"
                          "  Velocity:300.000 units per 100ms\n"
                          "  Absolute Position (signed):-548.000 units\n"
                          "  On power cycle, sensor position syncs to the \"Absolute Position\", currently: "
                          "-548.000 units.\n"
                          "  Units Per Rotation: 2048\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\nI-Supply: -1.50A   |   I-Stator: 12.34A   |   Bus: 12.00V    |    Device Temp: 45C"
                          "    |    CPU Temp: -3C\n"),
              std::string::npos)
        << report;
}

// The currents frame is present and holds -1.50 A, so the expected 2.50 A proves that the value
// was taken from kFeedback0 instead.
TEST(FormatMotorControllerSelfTest, OtherFamilyUsesTheSensorFrameCurrentAndShowsNoTemperature) {
    SlotSet slots = SlotSet([&] {
        auto f = BrushedSet().frames;
        f[st::kMcCurrents] = kCurrents;
        return f;
    }());
    const std::string report = Report(slots, Device(kPellanId, 22, 0));
    EXPECT_EQ(report.find(kQuad), std::string::npos);
    EXPECT_EQ(report.find(kAnalog), std::string::npos);
    EXPECT_NE(report.find("\nI-Supply: 2.50A    |    Bus: 12.00V\n"), std::string::npos) << report;
}

// ---- The stored configuration ------------------------------------------------------------------------

TEST(FormatMotorControllerSelfTest, ConfigurationsShowNominalAndPeakOutputsReverseFirst) {
    config2::MotorControllerGroup group;
    group.motorOutput.peakForwardOutput = 1.0;
    group.motorOutput.peakReverseOutput = -1.0;
    group.motorOutput.nominalForwardOutput = 0.25;
    group.motorOutput.nominalReverseOutput = -0.5;
    config2::DeviceConfigImage image;
    ASSERT_EQ(group.StoreToImage(image), 0);
    st::SelfTestDevice device = Device(kQrkId, 22, 0);
    // The device holds only a pointer, so the image must outlive it, and the change to the image's
    // length further down is seen by the next report.
    device.configImage = &image;
    const std::string configurations =
        "\nConfigurations\n  Nominal Output: [-0.50, 0.25]   |   Peak Output: [-1.00, 1.00]\n";
    // The configuration block goes just before the locked line, which ends the golden text and can
    // therefore be cut off by its length.
    EXPECT_EQ(Report(BrushedSet(), device), kGolden.substr(0, kGolden.size() - kLocked.size()) + configurations +
                                                kLocked);

    image.length = 100;  // too short for the model's image: not decoded
    EXPECT_EQ(Report(BrushedSet(), device), kGolden);
}

}  // namespace

}  // namespace motor_controller_self_test_test
