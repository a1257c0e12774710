// Registered IMUs through the C functions: creation (two handles for one number, null texts), the
// labels of logged results through the log probe, the members that log only an unknown handle, the
// hardware-version rules and the library stop.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "capi/tirrel_imu_from_c.h"
#include "support/log_probe.h"
#include "support/sim_bus_fixture.h"
#include "support/sim_test_util.h"
#include "zorv_aldrith/global.h"
#include "zorv_aldrith/sim.h"
#include "zorv_aldrith/tirrel_imu.h"

namespace tirrel_imu_capi_test {

namespace {

using zorv::aldrith::testing_support::KeepDiagnosticsServerQuiet;
using zorv::aldrith::testing_support::LogProbe;
using zorv::aldrith::testing_support::WaitUntil;

constexpr int32_t kInvalidHandle = -601;
// Bounds the wait for a setting's echo; only a failing test waits this long.
constexpr int32_t kTimeoutMs = 1000;

// Checks the result code and returns the text as a copy, so callers compare only the string. The
// buffer starts zeroed and reads as empty if nothing is written.
std::string Description(void* handle) {
    char buffer[80] = {};
    size_t length = 0;
    EXPECT_EQ(c_TirrelIMU_GetDescription(handle, buffer, sizeof buffer, &length), 0);
    return buffer;
}

// Destroys all IMUs after each test, even one that ended early on a failed assertion. That is why
// the tests leave their handles open and why no IMU carries over into the next test.
class TirrelImuCapi : public ::testing::Test {
protected:
    TirrelImuCapi() { KeepDiagnosticsServerQuiet(); }
    ~TirrelImuCapi() override { c_TirrelIMU_DestroyAll(); }
};

TEST_F(TirrelImuCapi, OnBusAndBehindControllerOfOneNumberAreTwoHandles) {
    // The controller is simulated before the IMU is created behind it, so that its TirrelAttached
    // value can be read afterwards.
    ASSERT_EQ(c_SimCreate(ZA_SIM_MORVO_QRK, 3), 0);
    void* behind = c_TirrelIMU_Create2(3, "v2");
    void* onBus = c_TirrelIMU_Create1(3, "v2", "");
    ASSERT_NE(behind, nullptr);
    ASSERT_NE(onBus, nullptr);
    EXPECT_NE(behind, onBus);
    EXPECT_EQ(Description(behind), "Tirrel IMU (Morvo 3)");
    EXPECT_EQ(Description(onBus), "Tirrel IMU 3");
    // The controller the IMU hangs on knows it carries one.
    double attached = 0;
    EXPECT_EQ(c_SimGetPhysicsValue(ZA_SIM_MORVO_QRK, 3, "TirrelAttached", &attached), 0);
    EXPECT_EQ(attached, 1.0);
    EXPECT_EQ(c_TirrelIMU_Destroy(behind), 0);
    // The second destroy shows that the handle is gone, and the description read after it shows
    // that the on-bus IMU with the same number 3 was left alone.
    EXPECT_EQ(c_TirrelIMU_Destroy(behind), kInvalidHandle);
    EXPECT_EQ(Description(onBus), "Tirrel IMU 3");
}

TEST_F(TirrelImuCapi, NullTextsReadAsEmpty) {
    void* onBus = c_TirrelIMU_Create1(4, nullptr, nullptr);
    void* behind = c_TirrelIMU_Create2(5, nullptr);
    ASSERT_NE(onBus, nullptr);
    ASSERT_NE(behind, nullptr);
    EXPECT_EQ(Description(onBus), "Tirrel IMU 4");
    EXPECT_EQ(Description(behind), "Tirrel IMU (Morvo 5)");
    // Neither "v1" nor "v2": the version-gated frames are not offered.
    int32_t faults = 1;
    // A null version reads as neither known version, so the call answers 101. The preset 1 turning
    // into 0 shows that the output is written even then, unlike with an unknown handle.
    EXPECT_EQ(c_TirrelIMU_GetFaults(onBus, &faults), 101);
    EXPECT_EQ(faults, 0);
}

TEST_F(TirrelImuCapi, LoggedResultsCarryTheMembersLabelsAndTheDescription) {
    // Version "v1" is what makes all six calls below answer 101, which gives each of them a result
    // to log.
    void* v1 = c_TirrelIMU_Create1(6, "v1", "");
    ASSERT_NE(v1, nullptr);
    struct Case {
        const char* label;
        // The lambdas capture by reference, so the calls write into d and bits above and must run
        // while those are in scope.
        std::function<int32_t()> call;
    };
    double d[3] = {};
    int32_t bits = 0;
    const Case cases[] = {
        {"Get Yaw Pitch Roll", [&] { return c_TirrelIMU_GetGravityVector(v1, d); }},
        {"GetFaults", [&] { return c_TirrelIMU_GetFaults(v1, &bits); }},
        {"GetStickyFaults", [&] { return c_TirrelIMU_GetStickyFaults(v1, &bits); }},
        {"ClearStickyFaults", [&] { return c_TirrelIMU_ClearStickyFaults(v1, 0); }},
        {"Set Compass Angle", [&] { return c_TirrelIMU_SetCompassAngle(v1, 0, 5.0); }},
        {"Set Compass Declination", [&] { return c_TirrelIMU_SetCompassDeclination(v1, 0, 5.0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new probe for each case, so the single expected record belongs to this call alone.
        LogProbe probe;
        EXPECT_EQ(c.call(), 101);
        const auto records = probe.Records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].code, 101);
        EXPECT_EQ(records[0].function, c.label);
        // For a registered handle the origin is its description, here the text for number 6 on the
        // bus.
        EXPECT_EQ(records[0].origin, "Tirrel IMU 6");
        EXPECT_EQ(records[0].hierarchy, 1);
    }
}

TEST_F(TirrelImuCapi, LastErrorMembersLogNothingForARegisteredHandle) {
    void* imu = c_TirrelIMU_Create1(8, "v2", "");
    ASSERT_NE(imu, nullptr);
    LogProbe probe;
    EXPECT_EQ(c_TirrelIMU_SetLastError(imu, -200), 0);
    // The stored code comes back as the return value, so -200 is the expected content here and not
    // a failed call.
    EXPECT_EQ(c_TirrelIMU_GetLastError(imu), -200);
    // Starts negative, so the check for zero or more holds only if the call wrote a timestamp.
    double seconds = -1;
    EXPECT_EQ(c_TirrelIMU_GetLastTimestamp(imu, &seconds), 0);
    EXPECT_GE(seconds, 0.0);
    EXPECT_TRUE(probe.Records().empty());
}

TEST_F(TirrelImuCapi, FailedFactoryDefaultIsLoggedUnderItsBorrowedLabel) {
    // No simulated IMU answers on this number.
    ZorvSimTirrelIMU_TestHooks()->SetCreateResult(-50);
    void* silent = c_TirrelIMU_Create1(9, "v2", "");
    // Put back right after the create and before the assertion, which could leave the test with
    // the hook still set and so affect IMUs created later. The handle is non-null although the
    // simulated device was refused.
    ZorvSimTirrelIMU_TestHooks()->SetCreateResult(0);
    ASSERT_NE(silent, nullptr);
    LogProbe probe;
    EXPECT_EQ(c_TirrelIMU_ConfigFactoryDefault(silent, 10), -200);
    const auto records = probe.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].function, "ConfigGetCustomParam");
    double fused = 0;
    // Drops the factory default's record, so that the count below covers only the heading call.
    probe.Clear();
    EXPECT_EQ(c_TirrelIMU_GetFusedHeading1(silent, &fused), -3);
    ASSERT_EQ(probe.Records().size(), 1u);
    EXPECT_EQ(probe.Records()[0].function, "Get Fused Heading");
}

TEST_F(TirrelImuCapi, TemperatureCompensationTakesAnyNonZeroAsTrue) {
    void* imu = c_TirrelIMU_Create1(10, "v2", "");
    ASSERT_NE(imu, nullptr);
    // Passes 2 on purpose: parameter 171 must read back as 1.0, so the argument is reduced to true
    // or false and not stored as given.
    EXPECT_EQ(c_TirrelIMU_SetTemperatureCompensationDisable(imu, 2, kTimeoutMs), 0);
    double value = 0;
    EXPECT_EQ(c_TirrelIMU_ConfigGetParameter(imu, 171, &value, 0, kTimeoutMs), 0);
    EXPECT_EQ(value, 1.0);
}

TEST_F(TirrelImuCapi, PlainCReadsThePose) {
    void* imu = c_TirrelIMU_Create1(11, "v2", "");
    ASSERT_NE(imu, nullptr);
    ASSERT_EQ(c_SimSetPhysicsInput(ZA_SIM_TIRREL_IMU, 11, "Yaw", 30.0), 0);
    double ypr[3] = {}, wxyz[4] = {};
    int16_t magnetometer[3] = {};
    // Polls because the new yaw takes time to reach the IMU's readings. The result is tested
    // first, so ypr[0] counts only after every read in the C function has succeeded.
    ASSERT_TRUE(WaitUntil([&] { return TirrelImuReadPoseFromC(imu, ypr, wxyz, magnetometer) == 0 && ypr[0] > 29.9; }));
    EXPECT_NEAR(ypr[0], 30.0, 0.01);
    // The four parts must form a unit quaternion. A pure yaw of 30 degrees has w = cos 15 = 0.966
    // and z = sin 15 = 0.259, whose squares 0.933 and 0.067 add up to 1.
    EXPECT_NEAR(wxyz[0] * wxyz[0] + wxyz[1] * wxyz[1] + wxyz[2] * wxyz[2] + wxyz[3] * wxyz[3], 1.0, 1e-3);
}

// Uses no fixture, since the fixture's destructor would destroy the IMUs itself; the diagnostics
// call is therefore made by hand.
TEST(TirrelImuLibraryStop, DestroyAllDestroysImus) {
    KeepDiagnosticsServerQuiet();
    void* imu = c_TirrelIMU_Create1(12, "v2", "");
    ASSERT_NE(imu, nullptr);
    c_DestroyAll();
    // Any preset would do: the stopped library no longer knows the handle, so the value must come
    // back unchanged.
    double yaw = 5;
    EXPECT_EQ(c_TirrelIMU_GetYaw(imu, &yaw), kInvalidHandle);
    EXPECT_EQ(yaw, 5);
    c_TirrelIMU_DestroyAll();  // an empty registry: nothing happens
}

}  // namespace

}  // namespace tirrel_imu_capi_test
