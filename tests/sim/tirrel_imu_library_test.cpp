// The simulated IMU through the C functions, on the bus and behind a motor controller: its pose and
// sensors as every getter reads them, its state per mode, the settings that act on it, calibration,
// faults, frame periods, the firmware frame and every scramble selector.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "support/sim_bus_fixture.h"
#include "platform/can/can_comm.h"
#include "support/sim_test_util.h"
#include "zorv_aldrith/sim.h"
#include "zorv_aldrith/tirrel_imu.h"

namespace {

using zorv::aldrith::testing_support::AwaitSimulatedMs;
using zorv::aldrith::testing_support::FramesSentTo;
using zorv::aldrith::testing_support::KeepDiagnosticsServerQuiet;
using zorv::aldrith::testing_support::WaitUntil;

// Bounds the wait for a setting's echo; only a failing test waits this long.
constexpr int32_t kTimeoutMs = 1000;
constexpr double kDegreesPerRadian = 180.0 / M_PI;

struct Kind {
    const char* name;
    int simType;
    bool throughMotorController;
    uint32_t familyBase;
};
constexpr Kind kOnBus{"OnBus", ZA_SIM_TIRREL_IMU, false, 0x15040000};
constexpr Kind kBehindController{"BehindController", ZA_SIM_TIRREL_IMU_THROUGH_MOT_CONTROLLER, true, 0x02040000};

// Case names in listings instead of raw bytes.
void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

class SimulatedImu : public ::testing::TestWithParam<Kind> {
protected:
    static constexpr int kNumber = 6;

    SimulatedImu() {
        KeepDiagnosticsServerQuiet();
        c_SimCreate(ZA_SIM_MORVO_QRK, kNumber);
        imu_ = GetParam().throughMotorController ? c_TirrelIMU_Create2(kNumber, "v2")
                                                 : c_TirrelIMU_Create1(kNumber, "v2", "");
    }
    ~SimulatedImu() override { c_TirrelIMU_Destroy(imu_); }

    void Input(const char* name, double value) {
        ASSERT_EQ(c_SimSetPhysicsInput(GetParam().simType, kNumber, name, value), 0) << name;
    }
    double Value(const char* name) {
        double v = NAN;
        EXPECT_EQ(c_SimGetPhysicsValue(GetParam().simType, kNumber, name, &v), 0) << name;
        return v;
    }
    // Waits until a getter succeeds and its value is near the expected one.
    template <typename Get>
    bool Reads(double expected, Get&& get, double tolerance = 0.02) {
        return WaitUntil([&] {
            double v = NAN;
            return get(&v) == 0 && std::abs(v - expected) <= tolerance;
        });
    }
    uint32_t Id(uint32_t apiPart) const { return GetParam().familyBase | apiPart | kNumber; }

    void* imu_ = nullptr;
};

TEST_P(SimulatedImu, PoseReachesTheAngleGetters) {
    Input("Yaw", 30.0);
    Input("Pitch", 10.0);
    Input("Roll", -20.0);
    ASSERT_TRUE(Reads(-20.0, [&](double* v) { return c_TirrelIMU_GetRoll(imu_, v); }));
    double ypr[3];
    ASSERT_EQ(c_TirrelIMU_GetYawPitchRoll(imu_, ypr), 0);
    EXPECT_NEAR(ypr[0], 30.0, 0.01);
    EXPECT_NEAR(ypr[1], 10.0, 0.05);
    EXPECT_NEAR(ypr[2], -20.0, 0.05);

    // Each frame has its own period: one of them can still be the one sent between two of the inputs,
    // so every axis of it is waited for.
    ASSERT_TRUE(WaitUntil([&] {
        return c_TirrelIMU_GetYawPitchRoll2(imu_, ypr) == 0 && std::abs(ypr[0] - 30.0) < 0.05 &&
               std::abs(ypr[1] - 10.0) < 0.05 && std::abs(ypr[2] + 20.0) < 0.05;
    }));

    double q[4];
    ASSERT_EQ(c_TirrelIMU_Get6dQuaternion(imu_, q), 0);
    EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0, 1e-3);
    // The getter kept the receive time of its frame: simulated time has run since the engine started.
    double seconds = 0;
    EXPECT_EQ(c_TirrelIMU_GetLastTimestamp(imu_, &seconds), 0);
    EXPECT_GT(seconds, 0.0);

    // The yaw change also turned the accumulated z angle and the fused heading.
    double accum[3];
    ASSERT_TRUE(WaitUntil([&] {
        return c_TirrelIMU_GetAccumGyro(imu_, accum) == 0 && std::abs(accum[0] - 10) < 0.05 &&
               std::abs(accum[1] + 20) < 0.05 && std::abs(accum[2] - 30) < 0.05;
    }));
    EXPECT_NEAR(Value("FusedHeading"), 30.0, 1e-9);
    EXPECT_NEAR(Value("AccumZ"), 30.0, 1e-9);
}

TEST_P(SimulatedImu, SensorsFollowThePoseRatesAndCompass) {
    Input("YawRate", 16.4);
    Input("PitchRate", -8.2);
    Input("CompassHeading", 370.0);
    Input("CompassFieldStrength", 45.0);
    Input("Temperature", 30.5);
    // The inputs change one at a time while the IMU sends: a frame can carry some of them and not yet
    // the others, so each wait covers every value its frame carries.
    double gyro[3];
    ASSERT_TRUE(WaitUntil([&] {
        return c_TirrelIMU_GetRawGyro(imu_, gyro) == 0 && std::abs(gyro[0] + 8.2) < 0.1 &&
               std::abs(gyro[1]) < 0.1 && std::abs(gyro[2] - 16.4) < 0.1;
    }));

    double heading = 0, strength = 0;
    ASSERT_TRUE(WaitUntil([&] {
        return c_TirrelIMU_GetCompassHeading(imu_, &heading) == 0 && std::abs(heading - 370.0) < 0.05 &&
               c_TirrelIMU_GetCompassFieldStrength(imu_, &strength) == 0 && std::abs(strength - 45.0) < 0.15;
    }));
    double bounded = 0;
    EXPECT_EQ(c_TirrelIMU_GetAbsoluteCompassHeading(imu_, &bounded), 0);
    EXPECT_NEAR(bounded, 10.0, 0.05);
    ASSERT_TRUE(Reads(
        30.5, [&](double* v) { return c_TirrelIMU_GetTemp(imu_, v); }, 0.01));

    // Heading 370 = 10 degrees off x; 300 raw units of field.
    int16_t mag[3];
    ASSERT_TRUE(WaitUntil([&] { return c_TirrelIMU_GetRawMagnetometer(imu_, mag) == 0 && mag[0] != 0; }));
    EXPECT_NEAR(mag[0], 300 * std::cos(10 / kDegreesPerRadian), 1.0);
    EXPECT_NEAR(mag[1], -300 * std::sin(10 / kDegreesPerRadian), 1.0);
    // Level: gravity straight down the z axis, one g in accelerometer units.
    Input("PitchRate", 0.0);
    Input("Pitch", 0.0);
    int16_t accel[3];
    ASSERT_TRUE(WaitUntil([&] {
        return c_TirrelIMU_GetBiasedAccelerometer(imu_, accel) == 0 && accel[0] == 0 && accel[1] == 0 &&
               accel[2] == 16384;
    }));
}

TEST_P(SimulatedImu, GravityAndFaultsComeOnlyOnTheBus) {
    Input("Roll", 30.0);
    Input("Faults", ZA_TIRREL_FAULT_HARDWARE | ZA_TIRREL_FAULT_GYRO);
    double g[3] = {};
    int32_t faults = -1;
    if (GetParam().throughMotorController) {
        // The engine does not map these frames' class behind a controller: they never arrive, not
        // even once the IMU has run through several of their periods.
        ASSERT_TRUE(AwaitSimulatedMs(*ZorvSimTirrelIMU_TestHooks(), kNumber, 300));
        EXPECT_EQ(c_TirrelIMU_GetGravityVector(imu_, g), -3);
        EXPECT_EQ(c_TirrelIMU_GetFaults(imu_, &faults), -3);
        EXPECT_EQ(faults, 0);
        return;
    }
    ASSERT_TRUE(WaitUntil([&] { return c_TirrelIMU_GetGravityVector(imu_, g) == 0 && g[0] < -0.4; }));
    EXPECT_NEAR(g[0], -0.5, 1e-3);
    EXPECT_NEAR(g[1], 0.0, 1e-3);
    EXPECT_NEAR(g[2], std::cos(30 / kDegreesPerRadian), 1e-3);

    const int32_t expected = ZA_TIRREL_FAULT_HARDWARE | ZA_TIRREL_FAULT_GYRO;
    ASSERT_TRUE(WaitUntil([&] { return c_TirrelIMU_GetFaults(imu_, &faults) == 0 && faults == expected; }));
    Input("Faults", 0);
    ASSERT_TRUE(WaitUntil([&] { return c_TirrelIMU_GetFaults(imu_, &faults) == 0 && faults == 0; }));
    int32_t sticky = 0;
    EXPECT_EQ(c_TirrelIMU_GetStickyFaults(imu_, &sticky), 0);
    EXPECT_EQ(sticky, expected);
    EXPECT_EQ(c_TirrelIMU_ClearStickyFaults(imu_, kTimeoutMs), 0);
    ASSERT_TRUE(WaitUntil([&] { return c_TirrelIMU_GetStickyFaults(imu_, &sticky) == 0 && sticky == 0; }));
}

TEST_P(SimulatedImu, StateAndGeneralStatusPerMode) {
    struct Case {
        int mode;
        int state;
    };
    for (const Case c : {Case{13, 1}, Case{15, 3}, Case{16, 3}, Case{17, 1}, Case{14, 2}}) {
        SCOPED_TRACE(c.mode);
        Input("Mode", c.mode);
        ASSERT_TRUE(Reads(
            c.state,
            [&](double* v) {
                int32_t state = -1;
                const int32_t code = c_TirrelIMU_GetState(imu_, &state);
                *v = state;
                return code;
            },
            0));
    }
    Input("BootCalibrating", 1);
    Input("CalibrationError", -3);
    int32_t s[8] = {};
    double tempC = 0;
    ASSERT_TRUE(WaitUntil([&] {
        return c_TirrelIMU_GetGeneralStatus(imu_, &s[0], &s[1], &s[2], &s[3], &tempC, &s[4], &s[5], &s[6], &s[7]) ==
                   0 &&
               s[3] == 1 && s[2] == -3;
    }));
    EXPECT_EQ(s[0], 2);
    EXPECT_DOUBLE_EQ(tempC, 25.0);
    EXPECT_EQ(s[7], 0);
}

TEST_P(SimulatedImu, CalibrationShowsAsUserCalibrationThenReady) {
    ASSERT_TRUE(Reads(
        2,
        [&](double* v) {
            int32_t state = -1;
            const int32_t code = c_TirrelIMU_GetState(imu_, &state);
            *v = state;
            return code;
        },
        0));
    ASSERT_EQ(c_TirrelIMU_EnterCalibrationMode(imu_, 3, kTimeoutMs), 0);
    int32_t s[8] = {};
    double tempC = 0;
    ASSERT_TRUE(WaitUntil([&] {
        return c_TirrelIMU_GetGeneralStatus(imu_, &s[0], &s[1], &s[2], &s[3], &tempC, &s[4], &s[5], &s[6], &s[7]) ==
                   0 &&
               s[0] == 3;
    }));
    EXPECT_EQ(s[1], 3);
    ASSERT_TRUE(WaitUntil([&] {
        return c_TirrelIMU_GetGeneralStatus(imu_, &s[0], &s[1], &s[2], &s[3], &tempC, &s[4], &s[5], &s[6], &s[7]) ==
                   0 &&
               s[0] == 2;
    }));
}

TEST_P(SimulatedImu, FusedHeadingIsSetAddedAndTurnedByYaw) {
    ASSERT_EQ(c_TirrelIMU_SetFusedHeading(imu_, kTimeoutMs, 50.0), 0);
    int32_t fusing = -1, valid = -1, lastError = -1;
    double heading = 0;
    ASSERT_TRUE(WaitUntil([&] {
        return c_TirrelIMU_GetFusedHeading2(imu_, &fusing, &valid, &heading, &lastError) == 0 &&
               std::abs(heading - 50) < 0.05;
    }));
    EXPECT_EQ(fusing, 0);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(lastError, 0);
    ASSERT_EQ(c_TirrelIMU_AddFusedHeading(imu_, kTimeoutMs, 10.0), 0);
    Input("Yaw", 5.0);
    ASSERT_TRUE(Reads(
        65.0, [&](double* v) { return c_TirrelIMU_GetFusedHeading1(imu_, v); }, 0.05));
    ASSERT_EQ(c_TirrelIMU_SetAccumZAngle(imu_, kTimeoutMs, -90.0), 0);
    double accum[3];
    ASSERT_TRUE(
        WaitUntil([&] { return c_TirrelIMU_GetAccumGyro(imu_, accum) == 0 && std::abs(accum[2] + 90) < 0.05; }));
}

TEST_P(SimulatedImu, StatusFramePeriodRoundTrip) {
    ASSERT_EQ(c_TirrelIMU_SetStatusFramePeriod(imu_, 0x42240, 40, kTimeoutMs), 0);
    int32_t period = 0;
    ASSERT_EQ(c_TirrelIMU_GetStatusFramePeriod(imu_, 0x42240, &period, kTimeoutMs), 0);
    EXPECT_EQ(period, 40);
    // Longer than one byte: the longest the device takes.
    ASSERT_EQ(c_TirrelIMU_SetStatusFramePeriod(imu_, 0x42240, 256, kTimeoutMs), 0);
    ASSERT_EQ(c_TirrelIMU_GetStatusFramePeriod(imu_, 0x42240, &period, kTimeoutMs), 0);
    EXPECT_EQ(period, 255);
}

TEST_P(SimulatedImu, FirmwareFrameStopsOnceRead) {
    int32_t version = -1;
    ASSERT_TRUE(WaitUntil([&] { return c_TirrelIMU_GetFirmwareVersion(imu_, &version) == 0; }));
    EXPECT_EQ(version, 0x1600);
    // The read sets the switch in the control frame; once the IMU has it, no more version frames.
    auto& hooks = *ZorvSimTirrelIMU_TestHooks();
    hooks.StartRecording();
    const uint32_t controlSeenByImu = 0x15040000 | 0x42800 | kNumber;
    ASSERT_TRUE(WaitUntil([&] {
        const auto frames = FramesSentTo(hooks, controlSeenByImu);
        return !frames.empty() && (frames.back()[0] & 0x80) != 0;
    }));
    // The IMU runs on a while with the switch set before the host starts to listen.
    ASSERT_TRUE(AwaitSimulatedMs(hooks, kNumber, 150));
    uint32_t session = 0;
    int status = 0;
    namespace can = zorv::aldrith::platform::can;
    can::CANComm_OpenStreamSession(&session, Id(0x42300), 0xFFFFFFFF, 8, &status, "", false);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(AwaitSimulatedMs(hooks, kNumber, 350));  // three version periods and more
    can::_canframe_t frames[8];
    uint32_t count = 0;
    can::CANComm_ReadStreamSession(session, frames, 8, &count, &status, "", false);
    can::CANComm_CloseStreamSession(session, "", false);
    EXPECT_EQ(count, 0u);
}

TEST_P(SimulatedImu, EverySelectorReadsTheSame) {
    for (int selector = 0; selector < 4; ++selector) {
        SCOPED_TRACE(selector);
        Input("ScrambleSelector", selector);
        const double yaw = 10.0 * (selector + 1);
        Input("Yaw", yaw);
        ASSERT_TRUE(Reads(
            yaw, [&](double* v) { return c_TirrelIMU_GetYaw(imu_, v); }, 0.01));
        double q[4];
        ASSERT_TRUE(WaitUntil([&] {
            double angles[3];
            return c_TirrelIMU_GetYawPitchRoll2(imu_, angles) == 0 && std::abs(angles[0] - yaw) < 0.05;
        }));
        ASSERT_EQ(c_TirrelIMU_Get6dQuaternion(imu_, q), 0);
    }
}

TEST_P(SimulatedImu, ControllerIsMarkedAsCarryingTheImuOnlyWhenBehindIt) {
    double attached = 0;
    const int32_t code = c_SimGetPhysicsValue(ZA_SIM_MORVO_QRK, kNumber, "TirrelAttached", &attached);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(attached, GetParam().throughMotorController ? 1.0 : 0.0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SimulatedImu, ::testing::Values(kOnBus, kBehindController),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

// Both kinds of one number reach one simulated IMU, which the robot hears under both ID families.
TEST(SimulatedImuBothKinds, SettingsApplyOnceAndTheImuAdvancesOncePerPass) {
    KeepDiagnosticsServerQuiet();
    // Simulated time moves only when the test moves it.
    auto& clock = zorv::aldrith::testing_support::InstallManualClock();
    void* onBus = c_TirrelIMU_Create1(9, "v2", "");
    void* behind = c_TirrelIMU_Create2(9, "v2");
    ASSERT_NE(onBus, nullptr);
    ASSERT_NE(behind, nullptr);
    ASSERT_EQ(c_TirrelIMU_SetYaw(onBus, kTimeoutMs, 10.0), 0);
    ASSERT_EQ(c_TirrelIMU_AddYaw(behind, kTimeoutMs, 5.0), 0);
    double yaw = 0;
    EXPECT_EQ(c_SimGetPhysicsValue(ZA_SIM_TIRREL_IMU, 9, "Yaw", &yaw), 0);
    EXPECT_EQ(yaw, 15.0);
    EXPECT_EQ(c_SimGetPhysicsValue(ZA_SIM_TIRREL_IMU_THROUGH_MOT_CONTROLLER, 9, "Yaw", &yaw), 0);
    EXPECT_EQ(yaw, 15.0);
    // Advanced once per pass: half a second at 100 degrees/s turns it by 50 degrees, not 100. The
    // frames above reached the device without a pass; the half second counts from the engine's first.
    ASSERT_EQ(c_SimSetPhysicsInput(ZA_SIM_TIRREL_IMU, 9, "YawRate", 100.0), 0);
    ASSERT_TRUE(AwaitSimulatedMs(*ZorvSimTirrelIMU_TestHooks(), 9, 0));
    clock.AdvanceMs(500);
    ASSERT_TRUE(WaitUntil([&] { return c_SimGetPhysicsValue(ZA_SIM_TIRREL_IMU, 9, "Yaw", &yaw) == 0 && yaw != 15.0; }));
    EXPECT_DOUBLE_EQ(yaw, 65.0);
    EXPECT_EQ(c_TirrelIMU_Destroy(onBus), 0);
    EXPECT_EQ(c_TirrelIMU_Destroy(behind), 0);
}

}  // namespace
