// An IMU object against frames the test delivers: status texts, fused-heading descriptions, the
// hardware-version rules, the parameter frames of its settings and the ID rules of its frame periods.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lowlevel/tirrel_imu/imu_quiet_bus_fixture.h"
#include "protocol/status_frame_scrambling.h"

namespace imu_test {
namespace {

// Id() ORs each of these with the family base and device number 7, so kGeneralStatus on the bus is
// 0x15042007. Bit 0x40000 is set both in the base and in these values, so adding the parts instead
// of ORing them would give a different ID.
constexpr uint32_t kGeneralStatus = 0x42000;
constexpr uint32_t kFusedHeading = 0x42140;
constexpr uint32_t kYawPitchRoll = 0x42200;
constexpr uint32_t kCompass = 0x42040;
constexpr uint32_t kParamSet = 0x42C80;
constexpr uint32_t kControl = 0x42800;

// A general-status frame: temperature 25.5 C, counters 3 and 4, up time 9 s and the given fields.
Frame GeneralStatus(int mode, bool bootCalibrating, int calibrationMode, int8_t calibrationError) {
    // Bytes 0 and 1 hold the temperature in 1/256 degree: 0x1980 is 6528, and 6528 / 256 = 25.5.
    // Byte 4 packs the two counters, no-motion bias in the high nibble and temperature
    // compensation in the low one. The calibration mode sits in the high nibble of byte 5, and a
    // negative error such as -5 travels as 0xFB.
    return Frame{0x19,
                 0x80,
                 static_cast<uint8_t>(mode),
                 static_cast<uint8_t>(bootCalibrating ? 1 : 0),
                 0x34,
                 static_cast<uint8_t>(calibrationMode << 4),
                 static_cast<uint8_t>(calibrationError),
                 9};
}

// One frame and the state and text it must produce. State 1 is initializing, 2 ready, 3 user
// calibration.
struct StatusCase {
    const char* name;
    Frame frame;
    int state;
    const char* description;
};

using GeneralStatusTest = ImuOnQuietBus;

// The mode alone picks the state: 14 gives 2, 15 and 16 give 3, the others used here give 1. The
// text also depends on the boot-calibrating bit and, in state 3, on the calibration mode. The
// first two cases share state 2 and differ in their text because the boot-calibrating bit is
// looked at first.
TEST_F(GeneralStatusTest, EachDescriptionByTheFirstRuleThatHolds) {
    const std::vector<StatusCase> cases = {
        {"boot-calibrating wins over ready", GeneralStatus(14, true, 0, 0), 2,
         "Tirrel is boot-caling to properly bias accel and gyro.  Do not move Tirrel.  When finished biasing, "
         "calibration mode will start."},
        {"ready", GeneralStatus(14, false, 0, -5), 2, "Tirrel is running normally.  Last CAL error code was -5."},
        {"initializing", GeneralStatus(13, false, 0, 0), 1,
         "Tirrel is boot-caling to properly bias accel and gyro.  Do not move Tirrel."},
        {"mode 17 is initializing", GeneralStatus(17, false, 0, 0), 1,
         "Tirrel is boot-caling to properly bias accel and gyro.  Do not move Tirrel."},
        {"calibration 0", GeneralStatus(15, false, 0, 0), 3,
         "Boot-Calibration: Gyro and Accelerometer are being biased."},
        {"calibration 1", GeneralStatus(16, false, 1, 0), 3,
         "Temperature-Calibration: Tirrel is collecting temp data and will finish when temp range is reached.  "
         "Do not moved Tirrel."},
        {"calibration 2", GeneralStatus(15, false, 2, 0), 3,
         "Magnetometer Level 1 calibration: Orient the Tirrel PCB in the 12 positions documented in the User's "
         "Manual."},
        {"calibration 3", GeneralStatus(15, false, 3, 0), 3,
         "Magnetometer Level 2 calibration: Spin robot slowly in 360' fashion.  "},
        {"calibration 5", GeneralStatus(15, false, 5, 0), 3,
         "Accelerometer Calibration: Tirrel PCB must be placed on a level source.  Follow User's Guide for how to "
         "level surfacee.  "},
        {"calibration 4 keeps the earlier text", GeneralStatus(15, false, 4, 0), 3, "earlier"},
    };
    // The cases can share one object because Deliver moves the clock on, which makes the previous
    // case's frame stale before the new one is read.
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        Deliver(kGeneralStatus, c.frame);
        ll::TirrelImuGeneralStatus status;
        // Calibration mode 4 has no text of its own, so the reader leaves the field as it was.
        // This preset makes that visible: the last case expects "earlier" back, while every other
        // case must replace it.
        status.description = "earlier";
        EXPECT_EQ(Imu().ReadGeneralStatus(&status), 0);
        EXPECT_EQ(status.state, c.state);
        EXPECT_EQ(status.description, c.description);
        EXPECT_DOUBLE_EQ(status.temperatureC, 25.5);
        EXPECT_EQ(status.noMotionBiasCount, 3);
        EXPECT_EQ(status.tempCompensationCount, 4);
        EXPECT_EQ(status.upTimeSeconds, 9);
        EXPECT_EQ(status.lastError, 0);
    }
}

// A missing frame is reported three ways at once: as the return value, in the record's lastError
// and in the object's last error. The record is still filled in, so a caller who ignores the
// return value sees state 0 and a text that says why.
TEST_F(GeneralStatusTest, WithoutAFrameTheRecordSaysSoAndTheStateIsNoComm) {
    MakeEverythingStale();
    ll::TirrelImuGeneralStatus status;
    EXPECT_EQ(Imu().ReadGeneralStatus(&status), kNotReceived);
    EXPECT_EQ(status.state, 0);
    EXPECT_EQ(status.lastError, kNotReceived);
    EXPECT_EQ(status.description, "Status frame was not received, check wired connections and Aldrith Tuner.");
    EXPECT_EQ(Imu().GetLastError(), kNotReceived);

    int values[8];
    // Starts at -1 so that the 0.0 expected below proves the call writes its outputs even when it
    // has no frame.
    double temperature = -1;
    EXPECT_EQ(Imu().GetGeneralStatus(&values[0], &values[1], &values[2], &values[3], &temperature, &values[4],
                                     &values[5], &values[6], &values[7]),
              kNotReceived);
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(temperature, 0.0);
    EXPECT_EQ(values[7], kNotReceived);
}

using FusedHeadingTest = ImuOnQuietBus;

// The text follows the valid bit first: fusing without valid, flags 0x07, reads the same as
// neither. The compass is mentioned just when both hold.
TEST_F(FusedHeadingTest, DescriptionsByFusingAndValidBits) {
    struct Case {
        uint8_t flags;
        bool fusing;
        bool valid;
        const char* description;
    };
    // Valid follows bit 3 (0x08). The 0x0B row sets bits 0 and 1 beside it and still expects no
    // fusing, so those two bits are not enough to count as fusing the compass.
    const Case cases[] = {{0x0F, true, true, "Fused Heading is valid and is fusing compass."},
                          {0x07, true, false, "Fused Heading is not valid."},
                          {0x08, false, true, "Fused Heading is valid."},
                          {0x0B, false, true, "Fused Heading is valid."},
                          {0x00, false, false, "Fused Heading is not valid."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.flags));
        // Heading 0x00100 units = 11.25 degrees; the frame goes out scrambled.
        Frame frame{0x00, 0x10, static_cast<uint8_t>(c.flags), 0, 0, 0, 0, 0};
        // The heading takes bytes 0 and 1 and the high nibble of byte 2, the flags the low nibble.
        // Scrambling must come after the fields are filled in and must use the device number of
        // the object under test, which it needs to undo the scrambling. Deliver waits for the
        // scrambled bytes in the cache, so the descrambling is left to the getter.
        zorv::aldrith::protocol::ScrambleStatusFrame(frame.data(),
                                                     zorv::aldrith::protocol::ScrambleSelectorBits::kBits1_0,
                                                     zorv::aldrith::protocol::ScrambleSelector::kScheme2,
                                                     zorv::aldrith::protocol::ScrambleKeyKind::kImu, kDeviceNumber);
        Deliver(kFusedHeading, frame);
        ll::TirrelImuFusedHeading status;
        double heading = 0;
        EXPECT_EQ(Imu().GetFusedHeadingStatus(&status, &heading), 0);
        EXPECT_DOUBLE_EQ(heading, 11.25);
        EXPECT_EQ(status.fusingCompass, c.fusing);
        EXPECT_EQ(status.valid, c.valid);
        EXPECT_EQ(status.description, c.description);
    }
    MakeEverythingStale();
    ll::TirrelImuFusedHeading status;
    // Nonzero, so that the 0.0 expected below shows the output being cleared on failure rather
    // than left alone.
    double heading = 1;
    EXPECT_EQ(Imu().GetFusedHeadingStatus(&status, &heading), kNotReceived);
    EXPECT_FALSE(status.valid);
    EXPECT_EQ(status.description, "Could not receive status frame.  Check wiring and Aldrith Tuner.");
    EXPECT_EQ(status.lastError, kNotReceived);
    EXPECT_EQ(heading, 0.0);
}

using CompassTest = ImuOnQuietBus;

// One frame feeds three getters. Bytes 6 and 7 give 0x20E4 = 8420 units, and 8420 * 360 / 8192 is
// about 370.02, hence the tolerance. The bounded heading keeps the low 13 bits, 228 units or about
// 10.02 degrees. The strength is 0x012C = 300 units of 0.15 uT.
TEST_F(CompassTest, ContinuousAndBoundedHeadingAndFieldStrength) {
    // 370 degrees (8420 units), 45 uT (300 units).
    Deliver(kCompass, Frame{0, 0, 0x01, 0x2C, 0, 0x00, 0x20, 0xE4});
    double heading = 0, bounded = 0, strength = 0;
    EXPECT_EQ(Imu().GetCompassHeading(&heading), 0);
    EXPECT_EQ(Imu().GetAbsoluteCompassHeading(&bounded), 0);
    EXPECT_EQ(Imu().GetCompassFieldStrength(&strength), 0);
    EXPECT_NEAR(heading, 370.0, 0.05);
    EXPECT_NEAR(bounded, 10.0, 0.05);
    EXPECT_DOUBLE_EQ(strength, 45.0);
}

using YawPitchRollTest = ImuOnQuietBus;

// Roll is the 12-bit value 0xC00, which is -1024 when read as signed, so -45 degrees. The top bit
// of byte 6 is clear, which selects the narrow yaw form.
TEST_F(YawPitchRollTest, GettersShareOneFrame) {
    // Narrow yaw 90 degrees (2048 units), pitch 45 (1024), roll -45; scheme 1 on the wire.
    Frame frame{0x00, 0x08, 0x00, 0x40, 0x0C, 0x00, 0x00, 0x00};
    zorv::aldrith::protocol::ScrambleStatusFrame(frame.data(), zorv::aldrith::protocol::ScrambleSelectorBits::kBits1_0,
                                                 zorv::aldrith::protocol::ScrambleSelector::kScheme1,
                                                 zorv::aldrith::protocol::ScrambleKeyKind::kImu, kDeviceNumber);
    Deliver(kYawPitchRoll, frame);
    double ypr[3], yaw = 0, pitch = 0, roll = 0;
    EXPECT_EQ(Imu().GetYawPitchRoll(ypr), 0);
    EXPECT_EQ(Imu().GetYaw(&yaw), 0);
    EXPECT_EQ(Imu().GetPitch(&pitch), 0);
    EXPECT_EQ(Imu().GetRoll(&roll), 0);
    EXPECT_DOUBLE_EQ(ypr[0], 90.0);
    EXPECT_DOUBLE_EQ(ypr[1], 45.0);
    EXPECT_DOUBLE_EQ(ypr[2], -45.0);
    // Exact comparison is right here: each getter decodes the same cached frame, which stays fresh
    // because the clock does not move between the calls.
    EXPECT_EQ(yaw, ypr[0]);
    EXPECT_EQ(pitch, ypr[1]);
    EXPECT_EQ(roll, ypr[2]);
}

// The same on-bus setup with hardware version "v1", for the calls that answer 101 on that version.
class ImuV1 : public ImuOnQuietBus {
protected:
    ImuV1() : ImuOnQuietBus(kOnBus, "v1") {}
};

TEST_F(ImuV1, GravityIsNotSupportedAndLeavesOutputAndLastErrorAlone) {
    // A marker value: the gravity call must report 101 through its return value alone, without
    // replacing an error recorded earlier.
    Imu().SetLastError(-200);
    double gravity[3] = {7, 8, 9};
    EXPECT_EQ(Imu().GetGravityVector(gravity), 101);
    EXPECT_EQ(gravity[0], 7);
    EXPECT_EQ(gravity[2], 9);
    EXPECT_EQ(Imu().GetLastError(), -200);
}

// Unlike the gravity getter, these calls do write: the fault word is zeroed, so the preset 0x3FF
// (all ten fault bits) cannot be mistaken for a reading, and 101 ends up as the last error. The
// clear is refused without a parameter frame being recorded.
TEST_F(ImuV1, FaultsAreNotSupportedAndReadAsNone) {
    int32_t faults = 0x3FF;
    EXPECT_EQ(Imu().GetFaults(&faults), 101);
    EXPECT_EQ(faults, 0);
    faults = 0x3FF;
    EXPECT_EQ(Imu().GetStickyFaults(&faults), 101);
    EXPECT_EQ(faults, 0);
    EXPECT_EQ(Imu().ClearStickyFaults(0), 101);
    EXPECT_EQ(Imu().GetLastError(), 101);
    EXPECT_TRUE(Sent(kParamSet).empty());
}

using FaultsTest = ImuOnQuietBus;

TEST_F(FaultsTest, V2DecodesTheDescrambledFaultFrames) {
    Frame faults{0x40, 0x80, 0, 0, 0x01, 0, 0, 0};  // saturated accelerometer, gyro fault, hardware
    zorv::aldrith::protocol::ScrambleStatusFrame(faults.data(), zorv::aldrith::protocol::ScrambleSelectorBits::kBits1_0,
                                                 zorv::aldrith::protocol::ScrambleSelector::kScheme2,
                                                 zorv::aldrith::protocol::ScrambleKeyKind::kImu, kDeviceNumber);
    Deliver(0x42440, faults);
    int32_t bits = 0;
    EXPECT_EQ(Imu().GetFaults(&bits), 0);
    // Byte 0 bit 6 is fault bit 4, byte 1 bit 7 is fault bit 9 and byte 4 bit 0 is fault bit 0, so
    // the word is 16 + 512 + 1 = 529.
    EXPECT_EQ(bits, (1 << 4) | (1 << 9) | (1 << 0));
    // No sticky-fault frame was delivered in this test, so the getter fails, and it must clear the
    // 529 still held in bits.
    MakeEverythingStale();
    EXPECT_EQ(Imu().GetStickyFaults(&bits), kNotReceived);
    EXPECT_EQ(bits, 0);
}

using SettingsTest = ImuOnQuietBus;

TEST_F(SettingsTest, EachSettingSendsItsParameterFrame) {
    struct Case {
        const char* name;
        std::function<ErrorCode(ll::LowLevelTirrelImu&)> call;
        Frame expected;  // param (12 bits), ordinal 0, value, sub-value
    };
    // The value is a signed big-endian number in bytes 2 to 5. Yaw is sent in 1/64 degree: 90.5 *
    // 64 = 5792 = 0x16A0, and -1.0 becomes -64 = 0xFFFFFFC0. Fused heading and accumulated Z go
    // out as whole degrees, so 12.7 is cut to 12. For yaw and fused heading the sub-value picks
    // the action: 0 sets, 1 adds, 2 takes the compass.
    const std::vector<Case> cases = {
        {"SetYaw", [](auto& i) { return i.SetYaw(90.5, 0); }, {0x0A, 0x00, 0, 0, 0x16, 0xA0, 0, 0}},
        {"AddYaw", [](auto& i) { return i.AddYaw(-1.0, 0); }, {0x0A, 0x00, 0xFF, 0xFF, 0xFF, 0xC0, 0, 1}},
        {"SetYawToCompass", [](auto& i) { return i.SetYawToCompass(0); }, {0x0A, 0x00, 0, 0, 0, 0, 0, 2}},
        {"SetFusedHeading", [](auto& i) { return i.SetFusedHeading(12.7, 0); }, {0x0A, 0x60, 0, 0, 0, 12, 0, 0}},
        {"AddFusedHeading",
         [](auto& i) { return i.AddFusedHeading(-3.0, 0); },
         {0x0A, 0x60, 0xFF, 0xFF, 0xFF, 0xFD, 0, 1}},
        {"SetFusedHeadingToCompass",
         [](auto& i) { return i.SetFusedHeadingToCompass(0); },
         {0x0A, 0x60, 0, 0, 0, 0, 0, 2}},
        {"SetAccumZAngle",
         [](auto& i) { return i.SetAccumZAngle(-30.0, 0); },
         {0x0A, 0xA0, 0xFF, 0xFF, 0xFF, 0xE2, 0, 0}},
        {"SetTemperatureCompensationDisable",
         [](auto& i) { return i.SetTemperatureCompensationDisable(true, 0); },
         {0x0A, 0xB0, 0, 0, 0, 1, 0, 0}},
        {"EnterCalibrationMode", [](auto& i) { return i.EnterCalibrationMode(5, 0); }, {0x0A, 0x50, 0, 0, 0, 5, 0, 0}},
        {"ConfigFactoryDefault",
         [](auto& i) { return i.ConfigFactoryDefault(0); },
         {0x1F, 0x40, 0, 0, 0xA5, 0xA5, 0, 0}},
        {"ClearStickyFaults", [](auto& i) { return i.ClearStickyFaults(0); }, {0x18, 0x60, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, front() below would keep returning the first case's frame.
        Hooks().ClearEvents();
        EXPECT_EQ(c.call(Imu()), 0);
        ASSERT_TRUE(zorv::aldrith::testing_support::WaitUntil([&] { return !Sent(kParamSet).empty(); }));
        EXPECT_EQ(Sent(kParamSet).front(), c.expected);
    }
    // These two answer 101 even on the fixture's default "v2" hardware, and they record it as the
    // last error.
    EXPECT_EQ(Imu().SetCompassDeclination(3.0, 0), 101);
    EXPECT_EQ(Imu().SetCompassAngle(3.0, 0), 101);
    EXPECT_EQ(Imu().GetLastError(), 101);
}

TEST_F(SettingsTest, ControlFrameCarriesTheFirmwareFrameSwitchAndOnlyItsOwnPeriodChanges) {
    // Reads back the low byte of the control frame held by the network state manager, so the
    // switch is checked without waiting for a transmission.
    auto stored = [&] {
        uint64_t word = 0;
        EXPECT_EQ(
            zorv::aldrith::platform::can::NetworkStateManager::GetInstance().GetControlFrame("", Id(kControl), word),
            0);
        return static_cast<uint8_t>(word & 0xFF);
    };
    EXPECT_EQ(stored(), 0);
    Imu().EnableFirmStatusFrame(false);
    // The bit is inverted: 0x80 means the firmware status frame is off, and the initial 0 means it
    // is on.
    EXPECT_EQ(stored(), 0x80);
    Imu().EnableFirmStatusFrame(true);
    EXPECT_EQ(stored(), 0x00);
    EXPECT_EQ(Imu().SetControlFramePeriod(kControl, 300), 0);
    // 0x42440 is the fault status frame, not the control frame, so its period is refused with -9.
    EXPECT_EQ(Imu().SetControlFramePeriod(0x42440, 10), -9);
    EXPECT_EQ(Imu().GetLastError(), -9);
}

// Frames to and from this object use the family base 0x02040000, which Id() picks up from the kind
// passed here.
class BehindControllerTest : public ImuOnQuietBus {
protected:
    BehindControllerTest() : ImuOnQuietBus(kBehindController) {}
};

// Two ID families meet in one frame. The parameter frame itself travels under the controller's
// base, as 0x02042C87, while the value inside names the status frame by its on-bus ID, 0x15042207.
// Bytes 0 and 1 hold parameter 300 as 0x12C followed by ordinal 0.
TEST_F(BehindControllerTest, StatusFramePeriodsAreSetUnderTheOnBusIds) {
    EXPECT_EQ(Imu().SetStatusFramePeriod(kYawPitchRoll, 25, 0), 0);
    ASSERT_TRUE(zorv::aldrith::testing_support::WaitUntil([&] { return !Sent(kParamSet).empty(); }));
    // Parameter 300, value = the on-bus frame ID, sub-value = the period.
    const uint32_t onBusId = 0x15040000 | kYawPitchRoll | kDeviceNumber;
    EXPECT_EQ(Sent(kParamSet).front(),
              (Frame{0x12, 0xC0, static_cast<uint8_t>(onBusId >> 24), static_cast<uint8_t>(onBusId >> 16),
                     static_cast<uint8_t>(onBusId >> 8), static_cast<uint8_t>(onBusId), 0, 25}));
}

// The four descriptions, by how the IMU is reached and whether its bus has a name.
TEST(TirrelImuDescription, NamesTheControllerOrTheImuAndTheBusWhenNamed) {
    zorv::aldrith::testing_support::KeepDiagnosticsServerQuiet();
    struct Case {
        bool throughMotorController;
        const char* bus;
        const char* description;
    };
    // Behind a controller the number in the text belongs to the controller, and a bus name joins
    // it inside the parentheses. On the bus the number is the IMU's own and the bus name gets its
    // own parentheses.
    const Case cases[] = {{true, "", "Tirrel IMU (Morvo 5)"},
                          {true, "can1", "Tirrel IMU (Morvo 5, can1)"},
                          {false, "", "Tirrel IMU 5"},
                          {false, "can1", "Tirrel IMU 5 (can1)"}};
    for (const Case& c : cases) {
        // Device numbers are kept to 0..63: 69 is 5.
        const auto imu = ll::LowLevelTirrelImu::Create(69, c.throughMotorController, "v2", c.bus);
        EXPECT_EQ(imu->DescriptionString(), c.description);
        EXPECT_EQ(imu->DeviceNumber(), 5u);
    }
}

}  // namespace
}  // namespace imu_test
