/*
 * Checks the reports for the two Tirrel models, the decoder of their general status frame and the
 * writer of the second model's stored settings. Sample frames go into slot sets whose index
 * decides what a frame means, and a formatter turns the set and a device into text. The expected
 * text is kept in blocks, so a test that removes or alters a frame can join just the blocks that
 * should remain. Later tests call the decoder, the settings writer and the name lookups directly,
 * with no slots involved.
 */
#include "diagnostics/selftest/formatters/tirrel_self_test.h"

#include <gtest/gtest.h>

#include <sstream>

#include "diagnostics/config2/schema/config_schema_codec.h"
#include "diagnostics/selftest/formatters/tirrel_general_status.h"
#include "self_test_frames.h"

namespace tirrel_self_test_test {

namespace st = zorv::aldrith::diagnostics::selftest;
using selftest_test::DeviceWithFirmware;
using selftest_test::Format;
using selftest_test::Frame;
using selftest_test::SlotSet;

namespace {

// 25.5 'C, Ready, no-motion biasing on, locked; counts 3 and 5; last mode 2 with error -3, temperature
// calibration present with compensation switched off; up 42 s.
constexpr Frame kGeneral{0x19, 0x80, 14, 0x06, 0x35, 0x2D, 0, 42};
// Continuous heading 8448 units (371.25 degrees); field strength 200.
constexpr Frame kCompass{0, 0, 0x00, 0xC8, 0, 0x00, 0x21, 0x00};
// The first two values are signed sixteen-bit, high byte first, with 8192 standing for 90 degrees:
// 0x2000 gives 90.00 and 0xF000, which is -4096, gives -45.00.
constexpr Frame kTilt{0x20, 0x00, 0xF0, 0x00, 0, 0, 0, 0};
// Fused heading -256 units, flags 7, good criteria 4, faults 1, sticky 2.
constexpr Frame kFused{0xFF, 0xF0, 0x07, 0x04, 0x01, 0x02, 0, 0};
// Yaw 45, pitch -22.5, roll 11.25.
constexpr Frame kYawPitchRoll{0x00, 0x04, 0x00, 0xE0, 0x01, 0x00, 0, 0};
// 0x7FF0 is expected to print as a plain 1 for w, while in the gravity frame it is 0x7FFF that
// prints as 1.
constexpr Frame kQuaternion{0x7F, 0xF0, 0, 0, 0, 0, 0, 0};
// 0x0400 is 1024, and at 8192 units per turn that is 45 degrees, the same unit as the compass
// heading.
constexpr Frame kAccumGyro{0x04, 0x00, 0, 0, 0, 0, 0, 0};
// 0x00A4 is 164 and prints as 10.00, so a degree per second is 16.4 counts; 0xFF5C is -164 and
// covers the negative side.
constexpr Frame kGyro{0x00, 0xA4, 0xFF, 0x5C, 0, 0, 0, 0};
// The counts are printed without scaling: 0x0064 is 100 and 0xFFFB is -5.
constexpr Frame kMag{0x00, 0x64, 0xFF, 0xFB, 0, 0, 0, 0};
constexpr Frame kAccel{0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0, 0};
constexpr Frame kGravity{0x7F, 0xFF, 0, 0, 0, 0, 0, 0};
// Hardware and boot-into-motion now; gyro sticky.
constexpr Frame kFaultsNow{0x04, 0, 0, 0, 0x01, 0, 0, 0};
// Byte 1 bit 7 is the gyro fault. It is set here but not in the live frame, so the table must show
// a row reading 0 and 1.
constexpr Frame kFaultsSticky{0x00, 0x80, 0, 0, 0, 0, 0, 0};
constexpr Frame kSupply{0x60, 0x00, 0, 0, 0, 0, 0, 0};

// The position in the list is what identifies a frame. The two zero frames at 7 and 8 hold places
// so that gyro, magnetometer and accelerometer land on 9, 10 and 11.
SlotSet FirstModelSet() {
    return SlotSet({kGeneral, kCompass, kTilt, kFused, kYawPitchRoll, kQuaternion, kAccumGyro, Frame{}, Frame{}, kGyro,
                    kMag, kAccel});
}

// Slots 0 to 11 match the first model's set; gravity, live faults, sticky faults and supply follow
// at 12 to 15. Tests below address 11, 13 and 14 by number, so a change of order here must be
// carried over to them.
SlotSet SecondModelSet() {
    return SlotSet({kGeneral, kCompass, kTilt, kFused, kYawPitchRoll, kQuaternion, kAccumGyro, Frame{}, Frame{}, kGyro,
                    kMag, kAccel, kGravity, kFaultsNow, kFaultsSticky, kSupply});
}

// Byte 5 of the general frame, 0x2D, supplies several of these lines. Its high nibble 2 is the
// calibration mode, and its low nibble 0xD is -3 as a signed four-bit number. The low two bits of
// that same nibble, 01, also select the wording that says a temperature calibration exists.
const std::string kFirstGeneral =
    "Description:Tirrel is running normally.\n"
    "Tirrel State:Ready\n"
    "Last CAL mode:Magnetometer12Pt\n"
    "Last CAL err:-3\n"
    "\n"
    "TempC:25.5\n"
    "UpTime:42 seconds\n"
    "noMotionBiasCount:3\n"
    "tempCompensationCount:5\n"
    "Temperature Calibration exists, but compensation is disabled by user.\n"
    "User Disabled Temperature Compensation.\n";
const std::string kFirstYawPitchRoll = "Yaw:45 '\nPitch:-22.5 '\nRoll:11.25 '\n\n";
// 8448 * 360 / 8192 is 371.25. The bounded line takes off one full turn and leaves 11.25.
const std::string kFirstCompass = "Compass (continuous): 371.250 '\nCompass (bounded):  11.250 '\n";
const std::string kFirstFused = "Fused heading:  -11.250 '\nFuseFlags:7\nGoodCriteriaCnt:4\n\nFaults:1\nStickyFlts:2\n\n";
const std::string kFirstQuaternion = "Quaternion (w,x,y,z): 1, 0, 0, 0\n\n";
const std::string kFirstTilt =
    "Accel Tilt X to Z:  90.00 '\nAccel Tilt Y to Z:  -45.00 '\nAccel Tilt X to Y:   0.00 '\n\n";
const std::string kFirstSensors =
    "Gyro: (  10.00,   -10.00,    0.00) dps\n"
    "Accum Gyro: (45, 0, 0) deg\n"
    "Mag: ( 100.00,    -5.00,    0.00) units\n";
// Kept apart from the other magnetometer text because it comes from the compass frame: field
// strength 200 prints as 30.00, or 0.15 per count.
const std::string kMagStrength = "Mag Strength:  30.00uT\n";
const std::string kFirstAccel = "Accel: (   1.00,    2.00,    3.00) units\n";
const std::string kFirstFlags = "Temperature Compensation for Gyro disabled.\n\nFRC Locked:1\n";

TEST(FormatTirrelSelfTest, FullFrameSetGolden) {
    // Starts at -1 so that the check for 0 passes only if the formatter's return value was really
    // handed back.
    int result = -1;
    EXPECT_EQ(Format(st::FormatTirrelSelfTest, FirstModelSet(), DeviceWithFirmware(4, 0), &result),
              kFirstGeneral + kFirstYawPitchRoll + kFirstCompass + kFirstFused + kFirstQuaternion + kFirstTilt +
                  kFirstSensors + kMagStrength + kFirstAccel + kFirstFlags);
    EXPECT_EQ(result, 0);
}

TEST(FormatTirrelSelfTest, EachMissingSlotDropsItsBlock) {
    struct Case {
        size_t slot;
        std::string expected;
    };
    const std::string sensorsNoMag = "Gyro: (  10.00,   -10.00,    0.00) dps\nAccum Gyro: (45, 0, 0) deg\n";
    // Two slots feed more than one place in the report. Without slot 0 both the opening block and
    // the closing flag lines go, and without slot 1 the magnetic strength goes along with the
    // compass lines. Slot 10 removes only the "Mag:" line, since the strength does not depend on
    // it.
    const Case cases[] = {
        {0, kFirstYawPitchRoll + kFirstCompass + kFirstFused + kFirstQuaternion + kFirstTilt + kFirstSensors +
                kMagStrength + kFirstAccel},
        {1, kFirstGeneral + kFirstYawPitchRoll + kFirstFused + kFirstQuaternion + kFirstTilt + kFirstSensors +
                kFirstAccel + kFirstFlags},
        {2, kFirstGeneral + kFirstYawPitchRoll + kFirstCompass + kFirstFused + kFirstQuaternion + kFirstSensors +
                kMagStrength + kFirstAccel + kFirstFlags},
        {3, kFirstGeneral + kFirstYawPitchRoll + kFirstCompass + kFirstQuaternion + kFirstTilt + kFirstSensors +
                kMagStrength + kFirstAccel + kFirstFlags},
        {4, kFirstGeneral + kFirstCompass + kFirstFused + kFirstQuaternion + kFirstTilt + kFirstSensors +
                kMagStrength + kFirstAccel + kFirstFlags},
        {10, kFirstGeneral + kFirstYawPitchRoll + kFirstCompass + kFirstFused + kFirstQuaternion + kFirstTilt +
                 sensorsNoMag + kFirstAccel + kFirstFlags},
        {11, kFirstGeneral + kFirstYawPitchRoll + kFirstCompass + kFirstFused + kFirstQuaternion + kFirstTilt +
                 kFirstSensors + kMagStrength + kFirstFlags},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Format(st::FormatTirrelSelfTest, FirstModelSet().Without({c.slot}), DeviceWithFirmware(4, 0)),
                  c.expected)
            << "slot " << c.slot;
    }
    // With firmware 3.99 and no frames the update notice is the whole report, whereas the 4.0
    // reports above contain no such notice.
    EXPECT_EQ(Format(st::FormatTirrelSelfTest, SlotSet({}), DeviceWithFirmware(3, 99)), "FIRMWARE MUST BE UPDATED!\n");
}

TEST(FormatTirrelSelfTest, TemperatureCalibrationAndFlagLines) {
    struct Case {
        uint8_t byte3;
        uint8_t byte5;
        const char* tempCal;
        const char* flags;
    };
    // The low two bits of byte 5 choose the calibration sentence: 0 insensitive, 1 compensated, 3
    // not present, 2 none. In byte 3, bit 0 announces that calibration will begin and a clear bit
    // 1 reports that no-motion biasing is off. Bit 2 is set in both bytes in the last row, where
    // the lock and the disabled compensation appear together.
    const Case cases[] = {
        {0x02, 0x00, "Temperature Calibration exists.  This particular IMU is temperature insensitive.\n",
         "\nFRC Locked:0\n"},
        {0x02, 0x01, "Temperature Calibration exists, Yaw will be temperature compensated.\n", "\nFRC Locked:0\n"},
        {0x02, 0x03, "Temperature Calibration Not Present.  Recommendation is to perform Temperature Calibration. \n",
         "\nFRC Locked:0\n"},
        {0x00, 0x02, "",
         "Automatic gyro biasing during no-motion is disabled.\n\nFRC Locked:0\n"},
        {0x05, 0x06, "User Disabled Temperature Compensation.\n",
         "Calibration Mode will begin once Gyro/Accel settles\n"
         "Automatic gyro biasing during no-motion is disabled.\n"
         "Temperature Compensation for Gyro disabled.\n\nFRC Locked:1\n"},
    };
    for (const Case& c : cases) {
        Frame general = kGeneral;
        general[3] = c.byte3;
        general[5] = c.byte5;
        // A set holding just the general frame makes the flag lines the end of the report, which
        // the suffix comparison below relies on. Slots past the end of the list count as missing.
        const std::string report = Format(st::FormatTirrelSelfTest, SlotSet({general}), DeviceWithFirmware(4, 0));
        EXPECT_NE(report.find(std::string("tempCompensationCount:5\n") + c.tempCal), std::string::npos) << report;
        const std::string flags = c.flags;
        EXPECT_EQ(report.substr(report.size() - flags.size()), flags) << report;
    }
}

const std::string kSecondBody =
    "\nTempC:25.5\nnoMotionBiasCount:3\nUser Disabled Temperature Compensation.\n"
    "Vbat: 12V\n"
    "\nMount Oriented Values:\n"
    "  Orientation\n    Yaw   :45 '\n    Pitch :-22.5 '\n    Roll  :11.25 '\n"
    "  Quaternion (w,x,y,z): \n    (1, 0, 0, 0)\n"
    "  Gravity Vector (X, Y, Z):\n    (1, 0, 0)\n"
    "\nNon-Mount Oriented Values:\n"
    "  Compass (continuous): 371.250 '\n  Compass (bounded):  11.250 '\n"
    "  Gyro: (  10.00,   -10.00,    0.00) dps\n"
    "  Accum Gyro: (45, 0, 0) deg\n"
    "  Mag: ( 100.00,    -5.00,    0.00) units\n"
    "  Accel: (1, 2, 3) units\n"
    "Temperature Compensation for Gyro disabled.\n";
// A row appears when either its live or its sticky bit is set, so hardware shows 1 and 0 while
// gyro shows 0 and 1. Faults with neither bit are left out.
const std::string kSecondFaults =
    "\n        (Fault)         (Now)   (Sticky) \n"
    "\t  Hardware Fault :       1        0\n"
    " Boot Into Motion :       1        0\n"
    "        Gyr Fault :       0        1\n";
const std::string kSecondLock = "\nFRC Locked:1\n";

TEST(FormatTirrel2SelfTest, FullFrameSetGolden) {
    int result = -1;
    EXPECT_EQ(Format(st::FormatTirrel2SelfTest, SecondModelSet(), DeviceWithFirmware(22, 0), &result),
              kSecondBody + kSecondFaults + kSecondLock);
    EXPECT_EQ(result, 0);
}

TEST(FormatTirrel2SelfTest, FaultTableOnlyWithAStickyBit) {
    struct Case {
        const char* what;
        Frame now;
        Frame sticky;
        std::string faults;
    };
    // The sticky frame decides whether there is a table at all; live faults alone print nothing.
    // The last case sets five bits in byte 0, two in byte 1 and four in byte 4, which are the
    // eleven rows expected. Bit 1 of byte 0 stays out of it because it has no row.
    const Case cases[] = {
        {"active now, nothing sticky: no table", kFaultsNow, Frame{}, ""},
        {"boot into motion sticky by byte 0 bit 2", Frame{}, Frame{0x04, 0, 0, 0, 0, 0, 0, 0},
         "\n        (Fault)         (Now)   (Sticky) \n Boot Into Motion :       0        1\n"},
        {"byte 0 bit 1 is no fault row", Frame{}, Frame{0x02, 0, 0, 0, 0, 0, 0, 0}, ""},
        {"every row", Frame{0xE5, 0xC0, 0, 0, 0x0F, 0, 0, 0}, Frame{0xE5, 0xC0, 0, 0, 0x0F, 0, 0, 0},
         "\n        (Fault)         (Now)   (Sticky) \n"
         "\t  Hardware Fault :       1        1\n"
         "\t       API Fault :       1        1\n"
         "     Vbat Too Low :       1        1\n"
         " Boot Dur Enabled :       1        1\n"
         "    Saturated Acc :       1        1\n"
         "    Saturated Gyr :       1        1\n"
         "    Saturated Mag :       1        1\n"
         " Boot Into Motion :       1        1\n"
         "        Mag Fault :       1        1\n"
         "        Acc Fault :       1        1\n"
         "        Gyr Fault :       1        1\n"},
    };
    for (const Case& c : cases) {
        SlotSet slots = SecondModelSet();
        slots.frames[13] = c.now;
        slots.frames[14] = c.sticky;
        // Building a new SlotSet from the edited frames recreates the pointers to match them.
        EXPECT_EQ(Format(st::FormatTirrel2SelfTest, SlotSet(slots.frames), DeviceWithFirmware(22, 0)),
                  kSecondBody + c.faults + kSecondLock)
            << c.what;
    }
    // Both fault frames are needed. Without the live frame there is no table even though the gyro
    // sticky bit is still set.
    for (size_t missing : {13u, 14u}) {
        EXPECT_EQ(Format(st::FormatTirrel2SelfTest, SecondModelSet().Without({missing}), DeviceWithFirmware(22, 0)),
                  kSecondBody + kSecondLock)
            << missing;
    }
}

TEST(FormatTirrel2SelfTest, AccelerometerInGAndMissingFrames) {
    SlotSet slots = SecondModelSet();
    // Byte 7 differs from the plain accelerometer frame, and with 0x04 there a second line in g is
    // expected. 0x4000 is 16384 and reads 1.00 g, so 0xE000, which is -8192, reads -0.50.
    slots.frames[11] = Frame{0x40, 0x00, 0xE0, 0x00, 0, 0, 0, 0x04};
    const std::string report = Format(st::FormatTirrel2SelfTest, SlotSet(slots.frames), DeviceWithFirmware(22, 0));
    EXPECT_NE(report.find("  Accel: (16384, -8192, 0) units\n  Accel: (   1.00,    -0.50,    0.00) g\n"),
              std::string::npos)
        << report;

    // Unlike the first model's formatter, this one goes on after the update notice and prints both
    // section headings with nothing under them.
    EXPECT_EQ(Format(st::FormatTirrel2SelfTest, SlotSet({}), DeviceWithFirmware(3, 0)),
              "FIRMWARE MUST BE UPDATED!\n\nMount Oriented Values:\n\nNon-Mount Oriented Values:\n");
}

TEST(FormatTirrel2SelfTest, StoredConfigurationFromTheConfigImage) {
    zorv::aldrith::diagnostics::config2::DeviceConfigImage image;
    ASSERT_EQ(zorv::aldrith::diagnostics::SetConfigBySchema(
                  "tirrel 2", nlohmann::json::parse(R"({"Configs": [{"Values": {"Yaw Pose": 90.0, "Pitch Pose": 0.5,
                      "Roll Pose": -1.0, "Enable Compass": true, "Disable Temperature Compensation": false,
                      "Disable No Motion Calibration": false}}]})"),
                  image),
              0);
    st::SelfTestDevice device = DeviceWithFirmware(22, 0);
    // The device holds only a pointer, so the image must live as long as the device is used, and
    // the edits to it further down reach the formatter without setting the pointer again.
    device.configImage = &image;
    EXPECT_EQ(Format(st::FormatTirrel2SelfTest, SecondModelSet(), device),
              kSecondBody + kSecondFaults +
                  "\n\nMount Orientation Angles\n"
                  "  Yaw Mount Pose   : 90\n"
                  "  Pitch Mount Pose : 0.5\n"
                  "  Roll Mount Pose  : -1\n"
                  "\nFeature Enable Configs\n"
                  "  No-Motion Calibration Disabled (recommended false)    : false\n"
                  "  Temperature Compensation Disabled (recommended false) : false\n"
                  "  Compass Enabled (recommended false for indoor use)    : true\n"
                  "\n" +
                  kSecondLock);

    // An image the decoder refuses (wrong header), or none read yet: no stored lines, the report goes on.
    image.data[3] = 0x07;
    EXPECT_EQ(Format(st::FormatTirrel2SelfTest, SecondModelSet(), device), kSecondBody + kSecondFaults + kSecondLock);
    image.length = 0;
    EXPECT_EQ(Format(st::FormatTirrel2SelfTest, SecondModelSet(), device), kSecondBody + kSecondFaults + kSecondLock);
}

TEST(WriteTirrel2StoredConfiguration, PoseAndFeatureLines) {
    // Groups are chosen by name, so the yaw of 7.0 in "Other" must not appear. nlohmann::json
    // keeps object keys sorted, which would put pitch first; the expected yaw, pitch, roll order
    // therefore has to come from the writer.
    const auto document = nlohmann::json::parse(R"({"Configs": [
        {"Name": "Mounting Orientation", "Values": {"Yaw Pose": 90.0, "Pitch Pose": -1.5, "Roll Pose": 0.25}},
        {"Name": "Other", "Values": {"Yaw Pose": 7.0}},
        {"Name": "Feature Enable/Disable", "Values": {"Disable No Motion Calibration": false,
            "Disable Temperature Compensation": true, "Enable Compass": false}}]})");
    std::ostringstream report;
    st::WriteTirrel2StoredConfiguration(report, document);
    EXPECT_EQ(report.str(),
              "\n\nMount Orientation Angles\n"
              "  Yaw Mount Pose   : 90\n"
              "  Pitch Mount Pose : -1.5\n"
              "  Roll Mount Pose  : 0.25\n"
              "\nFeature Enable Configs\n"
              "  No-Motion Calibration Disabled (recommended false)    : false\n"
              "  Temperature Compensation Disabled (recommended false) : true\n"
              "  Compass Enabled (recommended false for indoor use)    : false\n"
              "\n");
}

TEST(WriteTirrel2StoredConfiguration, SkipsMembersOfAnotherKindAndDocumentsOfAnotherShape) {
    // Values must have the exact JSON kind. 90 is an integer and not a floating-point number, "x"
    // is a string, and 1 is not a boolean, so only the roll of 2.5 is printed. Two groups carry
    // the feature name but the heading is expected once, with no lines beneath it.
    const auto skipped = nlohmann::json::parse(R"({"Configs": [
        {"Name": "Mounting Orientation", "Values": {"Yaw Pose": 90, "Pitch Pose": "x", "Roll Pose": 2.5}},
        {"Name": 5, "Values": {}},
        "not a group",
        {"Name": "Feature Enable/Disable", "Values": [true]},
        {"Name": "Feature Enable/Disable", "Values": {"Enable Compass": 1}}]})");
    std::ostringstream report;
    st::WriteTirrel2StoredConfiguration(report, skipped);
    EXPECT_EQ(report.str(), "\n\nMount Orientation Angles\n  Roll Mount Pose  : 2.5\n\nFeature Enable Configs\n\n");

    // Each text is valid JSON without a usable "Configs" array. The writer must print nothing, not
    // even a heading, and must not throw.
    for (const char* text : {R"({"Configs": 3})", R"([1, 2])", R"({"Other": []})", "null"}) {
        std::ostringstream none;
        st::WriteTirrel2StoredConfiguration(none, nlohmann::json::parse(text));
        EXPECT_EQ(none.str(), "") << text;
    }
}

TEST(DecodeTirrelGeneralStatus, StatesDescriptionsAndCalibration) {
    struct Case {
        uint8_t mode;
        uint8_t byte3;
        uint8_t byte5;
        st::TirrelState state;
        bool inCalibration;
        const char* description;
    };
    const char* biasing =
        "Tirrel is boot-caling to properly bias accel and gyro.  Do not move Tirrel.  When finished biasing, "
        "calibration mode will start.";
    // Mode 14 is ready, 15 and 16 are user calibration, and the other values tried, 0 and 31, fall
    // back to initializing. Byte 3 bit 0 wins over the mode for the description and marks
    // calibration even in the ready state, as the row with mode 14 shows. Calibration mode 4 has
    // no description, so an empty text is expected.
    const Case cases[] = {
        {14, 0, 0x00, st::TirrelState::Ready, false, "Tirrel is running normally."},
        {0, 0, 0x00, st::TirrelState::Initializing, false,
         "Tirrel is boot-caling to properly bias accel and gyro.  Do not move Tirrel."},
        {31, 0, 0x00, st::TirrelState::Initializing, false,
         "Tirrel is boot-caling to properly bias accel and gyro.  Do not move Tirrel."},
        {14, 1, 0x00, st::TirrelState::Ready, true, biasing},
        {15, 0, 0x00, st::TirrelState::UserCalibration, true,
         "Boot-Calibration: Gyro and Accelerometer are being biased."},
        {16, 0, 0x10, st::TirrelState::UserCalibration, true,
         "Temperature-Calibration: Tirrel is collecting temp data and will finish when temp range is reached.  "
         "Do not moved Tirrel."},
        {15, 0, 0x20, st::TirrelState::UserCalibration, true,
         "Magnetometer Level 1 calibration: Orient the Tirrel PCB in the 12 positions documented in the User's "
         "Manual."},
        {15, 0, 0x30, st::TirrelState::UserCalibration, true,
         "Magnetometer Level 2 calibration: Spin robot slowly in 360' fashion.  "},
        {15, 0, 0x40, st::TirrelState::UserCalibration, true, ""},
        {15, 0, 0x50, st::TirrelState::UserCalibration, true,
         "Accelerometer Calibration: Tirrel PCB must be placed on a level surface.  Follow User's Guide for how to "
         "level surfacee.  "},
        {15, 1, 0x50, st::TirrelState::UserCalibration, true, biasing},
    };
    for (const Case& c : cases) {
        // The fixed bytes check the other fields on each pass: 0xFF00 is -256, and divided by 256
        // gives -1 degree, while 0xA7 splits into the unsigned counts 10 and 7.
        const uint8_t frame[8] = {0xFF, 0x00, c.mode, c.byte3, 0xA7, c.byte5, 0, 9};
        st::TirrelGeneralStatus status;
        st::DecodeTirrelGeneralStatus(frame, status);
        // The braces widen the byte to int, because a uint8_t streamed into the message would
        // print as a character.
        EXPECT_EQ(status.state, c.state) << int{c.mode};
        EXPECT_EQ(status.inCalibration, c.inCalibration) << int{c.mode};
        EXPECT_EQ(status.description, c.description) << int{c.mode} << " " << int{c.byte5};
        EXPECT_EQ(status.calibrationMode, c.byte5 >> 4);
        EXPECT_FLOAT_EQ(status.temperature, -1.0f);
        EXPECT_EQ(status.noMotionBiasCount, 10);
        EXPECT_EQ(status.temperatureCompensationCount, 7);
        EXPECT_EQ(status.upTimeSeconds, 9);
    }
    // A low nibble of 7 is the largest positive value four signed bits can hold, the counterpart
    // of the -3 in the full report. 0x1980 is 6528, and divided by 256 gives 25.5.
    const uint8_t errors[8] = {0x19, 0x80, 14, 0, 0, 0x07, 0, 0};
    st::TirrelGeneralStatus status;
    st::DecodeTirrelGeneralStatus(errors, status);
    EXPECT_EQ(status.calibrationError, 7);
    EXPECT_FLOAT_EQ(status.temperature, 25.5f);
}

TEST(TirrelNames, StatesAndCalibrationModes) {
    const char* states[] = {"NoComm", "Initializing", "Ready", "UserCalibration"};
    for (int s = 0; s < 4; ++s) EXPECT_EQ(st::TirrelStateName(s), states[s]);
    // 4 and -1 lie just outside the four known states, so both ends of the range must give a name
    // instead of reading past a table.
    EXPECT_EQ(st::TirrelStateName(4), "Unknown");
    EXPECT_EQ(st::TirrelStateName(-1), "Unknown");
    // Mode 4 is a gap between two known modes, so a check against the highest mode alone would not
    // be enough to produce "Unknown" for it.
    const std::pair<int, const char*> modes[] = {{0, "BootTareGyroAccel"}, {1, "Temperature"},
                                                 {2, "Magnetometer12Pt"},  {3, "Magnetometer360"},
                                                 {4, "Unknown"},           {5, "Accelerometer"},
                                                 {6, "Unknown"}};
    for (const auto& [mode, name] : modes) EXPECT_EQ(st::TirrelCalModeName(mode), name) << mode;
}

}  // namespace

}  // namespace tirrel_self_test_test
