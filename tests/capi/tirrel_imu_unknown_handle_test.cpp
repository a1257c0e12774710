// Every IMU call with a handle that was never registered: -601, no output written, and exactly one
// log record carrying the call's own label (several members borrow another member's label), or none.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "capi/unknown_handle_checks.h"
#include "support/log_probe.h"
#include "zorv_aldrith/tirrel_imu.h"

namespace tirrel_imu_unknown_handle_test {

namespace {

// Every output a call may write, preset to values no device code produces together.
struct Outputs {
    // The arrays are sized for the calls with the most outputs: the general status fills i[0] to
    // i[7] in one call, the quaternion needs four doubles and the magnetometer three int16 values.
    int32_t i[9] = {0x5A5A5A5A, 0x5A5A5A5A, 0x5A5A5A5A, 0x5A5A5A5A, 0x5A5A5A5A,
                    0x5A5A5A5A, 0x5A5A5A5A, 0x5A5A5A5A, 0x5A5A5A5A};
    // 1234.5 has an exact binary form, so comparing the doubles with == is reliable.
    double d[4] = {1234.5, 1234.5, 1234.5, 1234.5};
    int16_t s[3] = {777, 777, 777};
    bool b = true;
    uint8_t u8 = 0xA5;
    // The defaulted comparison goes through every member and every array element, so a field added
    // here is checked without further work.
    bool operator==(const Outputs&) const = default;
};

// Global so that the table's lambdas can write to it without capturing anything. All rows share
// it, so it has to be reset before each call and the calls must run one after another.
Outputs g;

using zorv::aldrith::testing_support::UnknownHandleCase;

constexpr int32_t kInvalidHandle = -601;

// clang-format off
const std::vector<UnknownHandleCase>& Cases() {
    // Built once and shared by the two tests that walk it. The first text is the member's name
    // without its c_TirrelIMU_ prefix and must match the header's spelling. The second is the
    // exact text expected in the log record, so "Get pitch" keeps its small p, and
    // GetLastTimestamp, GetGravityVector and ConfigFactoryDefault carry the labels of other
    // members. A null label means that no record is expected, as for Destroy. Output pointers must
    // lead into g, or a stray write would go unseen.
    static const std::vector<UnknownHandleCase> cases = {
        {"Destroy", nullptr, [](void* h) { return c_TirrelIMU_Destroy(h); }},
        {"SetYaw", "Set Yaw", [](void* h) { return c_TirrelIMU_SetYaw(h, 0, 1.0); }},
        {"AddYaw", "Add Yaw", [](void* h) { return c_TirrelIMU_AddYaw(h, 0, 1.0); }},
        {"SetYawToCompass", "Set Yaw To Compass", [](void* h) { return c_TirrelIMU_SetYawToCompass(h, 0); }},
        {"SetFusedHeading", "Set Fused Heading", [](void* h) { return c_TirrelIMU_SetFusedHeading(h, 0, 1.0); }},
        {"AddFusedHeading", "Add Fused Heading", [](void* h) { return c_TirrelIMU_AddFusedHeading(h, 0, 1.0); }},
        {"SetFusedHeadingToCompass", "Set Fused Heading To Compass", [](void* h) { return c_TirrelIMU_SetFusedHeadingToCompass(h, 0); }},
        {"SetAccumZAngle", "Set Accum Z Angle", [](void* h) { return c_TirrelIMU_SetAccumZAngle(h, 0, 1.0); }},
        {"SetTemperatureCompensationDisable", "Disable Temperature Compensation", [](void* h) { return c_TirrelIMU_SetTemperatureCompensationDisable(h, 1, 0); }},
        {"SetCompassDeclination", "Set Compass Declination", [](void* h) { return c_TirrelIMU_SetCompassDeclination(h, 0, 1.0); }},
        {"SetCompassAngle", "Set Compass Angle", [](void* h) { return c_TirrelIMU_SetCompassAngle(h, 0, 1.0); }},
        {"EnterCalibrationMode", "Enter Calibration Mode", [](void* h) { return c_TirrelIMU_EnterCalibrationMode(h, 0, 0); }},
        {"GetGeneralStatus", "Get General Status", [](void* h) { return c_TirrelIMU_GetGeneralStatus(h, &g.i[0], &g.i[1], &g.i[2], &g.i[3], &g.d[0], &g.i[4], &g.i[5], &g.i[6], &g.i[7]); }},
        {"GetLastError", "Get Last Error", [](void* h) { return c_TirrelIMU_GetLastError(h); }},
        {"GetLastTimestamp", "Get Last Error", [](void* h) { return c_TirrelIMU_GetLastTimestamp(h, &g.d[0]); }},
        {"Get6dQuaternion", "Get 6d Quaternion", [](void* h) { return c_TirrelIMU_Get6dQuaternion(h, g.d); }},
        {"GetYawPitchRoll", "Get Yaw Pitch Roll", [](void* h) { return c_TirrelIMU_GetYawPitchRoll(h, g.d); }},
        {"GetYawPitchRoll2", "Get Yaw Pitch Roll", [](void* h) { return c_TirrelIMU_GetYawPitchRoll2(h, g.d); }},
        {"GetYaw", "Get Yaw", [](void* h) { return c_TirrelIMU_GetYaw(h, &g.d[0]); }},
        {"GetPitch", "Get pitch", [](void* h) { return c_TirrelIMU_GetPitch(h, &g.d[0]); }},
        {"GetRoll", "Get roll", [](void* h) { return c_TirrelIMU_GetRoll(h, &g.d[0]); }},
        {"GetGravityVector", "Get Yaw Pitch Roll", [](void* h) { return c_TirrelIMU_GetGravityVector(h, g.d); }},
        {"GetAccumGyro", "Get Accum Gyro", [](void* h) { return c_TirrelIMU_GetAccumGyro(h, g.d); }},
        {"GetAbsoluteCompassHeading", "Get Absolute Compass Heading", [](void* h) { return c_TirrelIMU_GetAbsoluteCompassHeading(h, &g.d[0]); }},
        {"GetCompassHeading", "Get Compass Heading", [](void* h) { return c_TirrelIMU_GetCompassHeading(h, &g.d[0]); }},
        {"GetCompassFieldStrength", "Get Compass Field Strength", [](void* h) { return c_TirrelIMU_GetCompassFieldStrength(h, &g.d[0]); }},
        {"GetTemp", "Get Temp", [](void* h) { return c_TirrelIMU_GetTemp(h, &g.d[0]); }},
        {"GetState", "Get State", [](void* h) { return c_TirrelIMU_GetState(h, &g.i[0]); }},
        {"GetUpTime", "Get Up Time", [](void* h) { return c_TirrelIMU_GetUpTime(h, &g.i[0]); }},
        {"GetRawMagnetometer", "Get Raw Magnetometer", [](void* h) { return c_TirrelIMU_GetRawMagnetometer(h, g.s); }},
        {"GetBiasedMagnetometer", "Get Biased Magnetometer", [](void* h) { return c_TirrelIMU_GetBiasedMagnetometer(h, g.s); }},
        {"GetBiasedAccelerometer", "Get Biased Accelerometer", [](void* h) { return c_TirrelIMU_GetBiasedAccelerometer(h, g.s); }},
        {"GetRawGyro", "Get Raw Gyro", [](void* h) { return c_TirrelIMU_GetRawGyro(h, g.d); }},
        {"GetAccelerometerAngles", "Get Accelerometer Angles", [](void* h) { return c_TirrelIMU_GetAccelerometerAngles(h, g.d); }},
        {"GetFusedHeading2", "Get Fused Heading", [](void* h) { return c_TirrelIMU_GetFusedHeading2(h, &g.i[0], &g.i[1], &g.d[0], &g.i[2]); }},
        {"GetFusedHeading1", "Get Fused Heading", [](void* h) { return c_TirrelIMU_GetFusedHeading1(h, &g.d[0]); }},
        {"GetResetCount", "Get Reset Count", [](void* h) { return c_TirrelIMU_GetResetCount(h, &g.i[0]); }},
        {"GetResetFlags", "Get Reset Flags", [](void* h) { return c_TirrelIMU_GetResetFlags(h, &g.i[0]); }},
        {"GetFirmwareVersion", "Get Firm Vers", [](void* h) { return c_TirrelIMU_GetFirmwareVersion(h, &g.i[0]); }},
        {"HasResetOccurred", "HasResetOccurred", [](void* h) { return c_TirrelIMU_HasResetOccurred(h, &g.b); }},
        {"SetLastError", "Set Last Error", [](void* h) { return c_TirrelIMU_SetLastError(h, -200); }},
        {"ConfigSetParameter", "Config Set Parameter", [](void* h) { return c_TirrelIMU_ConfigSetParameter(h, 160, 0, 0, 0, 1.0); }},
        {"ConfigGetParameter", "ConfigGetParameter", [](void* h) { return c_TirrelIMU_ConfigGetParameter(h, 160, &g.d[0], 0, 0); }},
        {"ConfigGetParameter_6", "ConfigGetParameter", [](void* h) { return c_TirrelIMU_ConfigGetParameter_6(h, 300, 0, &g.i[0], &g.u8, 0, 0); }},
        {"ConfigSetCustomParam", "ConfigSetCustomParam", [](void* h) { return c_TirrelIMU_ConfigSetCustomParam(h, 7, 0, 0); }},
        {"ConfigGetCustomParam", "ConfigGetCustomParam", [](void* h) { return c_TirrelIMU_ConfigGetCustomParam(h, &g.i[0], 0, 0); }},
        {"ConfigFactoryDefault", "ConfigGetCustomParam", [](void* h) { return c_TirrelIMU_ConfigFactoryDefault(h, 0); }},
        {"GetFaults", "GetFaults", [](void* h) { return c_TirrelIMU_GetFaults(h, &g.i[0]); }},
        {"GetStickyFaults", "GetStickyFaults", [](void* h) { return c_TirrelIMU_GetStickyFaults(h, &g.i[0]); }},
        {"ClearStickyFaults", "ClearStickyFaults", [](void* h) { return c_TirrelIMU_ClearStickyFaults(h, 0); }},
        {"SetStatusFramePeriod", "SetStatusFramePeriod", [](void* h) { return c_TirrelIMU_SetStatusFramePeriod(h, 0x42200, 20, 0); }},
        {"GetStatusFramePeriod", "GetStatusFramePeriod", [](void* h) { return c_TirrelIMU_GetStatusFramePeriod(h, 0x42200, &g.i[0], 0); }},
        {"SetControlFramePeriod", "SetControlFramePeriod", [](void* h) { return c_TirrelIMU_SetControlFramePeriod(h, 0x42800, 20); }},
    };
    return cases;
}
// clang-format on

using zorv::aldrith::testing_support::LogProbe;

// A real object of this file lends its address as the handle. No other live object can share that
// address, so it cannot match an IMU's, and it stays the same for the whole run.
int g_neverRegistered = 0;
void* UnknownHandle() { return &g_neverRegistered; }

// The c_TirrelIMU_* names the public header declares.
std::set<std::string> HeaderNames() {
    // Takes the names from the header's own text and not from a second list kept by hand, so a
    // newly declared member shows up as missing from the table.
    return zorv::aldrith::testing_support::DeclaredNames(ZA_TIRREL_IMU_HEADER, "c_TirrelIMU_");
}

// Guards the table: whoever adds a handle call to the header must also add a row and raise the
// count, or this test fails.
TEST(TirrelImuUnknownHandle, TableCoversEveryHandleCallOfTheHeader) {
    // These four have no row: the two creates and DestroyAll take no handle, and GetDescription
    // has its own test below.
    std::set<std::string> covered = {"c_TirrelIMU_Create1", "c_TirrelIMU_Create2", "c_TirrelIMU_DestroyAll",
                                     "c_TirrelIMU_GetDescription"};
    for (const auto& c : Cases()) {
        // insert reports false for a name already in the set, which catches a row entered twice as
        // well as a row for one of the four names above.
        EXPECT_TRUE(covered.insert(std::string("c_TirrelIMU_") + c.name).second) << c.name << " listed twice";
    }
    // Equality works both ways: a header name without a row fails, and so does a row whose name
    // the header does not declare.
    EXPECT_EQ(covered, HeaderNames());
    // The 53 rows and the four names above make 57. The fixed number also catches a member that
    // vanished from the header and the table together, which the comparison above would let pass.
    EXPECT_EQ(covered.size(), 57u);
}

// For each row the order matters: reset the outputs, start the probe, make the call, then compare
// the outputs and the log. Failures do not end the loop, so one run reports all rows that are
// wrong.
TEST(TirrelImuUnknownHandle, EveryCallAnswersWithoutTouchingOutputsAndLogsItsLabelOnce) {
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Reset for every row, so that a write by one call is not blamed on the calls after it.
        g = Outputs{};
        // Lives for one pass only, so records of earlier rows cannot be counted here.
        LogProbe probe;
        EXPECT_EQ(c.call(UnknownHandle()), kInvalidHandle);
        // Compared with a freshly preset object. Using == inside EXPECT_TRUE keeps the failure to
        // the short message, where EXPECT_EQ would print the struct's raw bytes.
        EXPECT_TRUE(g == Outputs{}) << "an output was written";
        const auto records = probe.Records();
        // Passes the row's label on as it is, including the null that stands for no record.
        zorv::aldrith::testing_support::ExpectUnknownHandleRecord(records, kInvalidHandle, c.label);
    }
}

// Kept out of the table because the call answers through a text buffer and a length, for which
// Outputs has no fields. The function itself is handed to the shared check, which makes the call.
TEST(TirrelImuUnknownHandle, DescriptionIsEmptyAndNotLogged) {
    zorv::aldrith::testing_support::ExpectEmptyUnloggedDescription(c_TirrelIMU_GetDescription, UnknownHandle());
}

}  // namespace

}  // namespace tirrel_imu_unknown_handle_test
