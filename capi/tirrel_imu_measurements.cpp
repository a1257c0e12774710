// IMU settings and measurements. Each getter writes its outputs for a registered handle, also when no
// frame arrived, and returns the receive code. Several members log under another member's label.

#include "capi/tirrel_imu_registry.h"
#include "zorv_aldrith/tirrel_imu.h"

using zorv::aldrith::capi::TirrelImus;
using Imu = zorv::aldrith::capi::TirrelImuObject;

extern "C" {

// ---- Settings ----

ZA_API int32_t c_TirrelIMU_SetYaw(void* handle, int32_t timeoutMs, double angleDeg) {
    // The export takes the timeout before the angle, the IMU object the angle before the timeout,
    // so the two change places here. int32_t and double convert into each other without an error,
    // so a wrong order would still build. With timeoutMs 50 and angleDeg 90.0 the object is called
    // as SetYaw(90.0, 50).
    return TirrelImus().Call(handle, "Set Yaw", [&](Imu& imu) { return imu.SetYaw(angleDeg, timeoutMs); });
}

ZA_API int32_t c_TirrelIMU_AddYaw(void* handle, int32_t timeoutMs, double angleDeg) {
    // Swaps its arguments as SetYaw does: the angle is last in the export and first in the
    // object's call.
    return TirrelImus().Call(handle, "Add Yaw", [&](Imu& imu) { return imu.AddYaw(angleDeg, timeoutMs); });
}

ZA_API int32_t c_TirrelIMU_SetYawToCompass(void* handle, int32_t timeoutMs) {
    // No angle comes from the caller, so the timeout is the object's sole argument and there is
    // nothing to reorder.
    return TirrelImus().Call(handle, "Set Yaw To Compass", [&](Imu& imu) { return imu.SetYawToCompass(timeoutMs); });
}

ZA_API int32_t c_TirrelIMU_SetFusedHeading(void* handle, int32_t timeoutMs, double angleDeg) {
    // The angle goes to the object as it came, with no wrapping into 0 to 360 on this side: 370.0
    // is passed on as 370.0.
    return TirrelImus().Call(handle, "Set Fused Heading",
                             [&](Imu& imu) { return imu.SetFusedHeading(angleDeg, timeoutMs); });
}

ZA_API int32_t c_TirrelIMU_AddFusedHeading(void* handle, int32_t timeoutMs, double angleDeg) {
    return TirrelImus().Call(handle, "Add Fused Heading",
                             [&](Imu& imu) { return imu.AddFusedHeading(angleDeg, timeoutMs); });
}

ZA_API int32_t c_TirrelIMU_SetFusedHeadingToCompass(void* handle, int32_t timeoutMs) {
    return TirrelImus().Call(handle, "Set Fused Heading To Compass",
                             [&](Imu& imu) { return imu.SetFusedHeadingToCompass(timeoutMs); });
}

ZA_API int32_t c_TirrelIMU_SetAccumZAngle(void* handle, int32_t timeoutMs, double angleDeg) {
    return TirrelImus().Call(handle, "Set Accum Z Angle",
                             [&](Imu& imu) { return imu.SetAccumZAngle(angleDeg, timeoutMs); });
}

ZA_API int32_t c_TirrelIMU_SetTemperatureCompensationDisable(void* handle, int32_t bTempCompDisable,
                                                             int32_t timeoutMs) {
    // The log label says Disable whichever way the flag points, so an entry under it may come from
    // a call that asks for compensation to be on.
    return TirrelImus().Call(handle, "Disable Temperature Compensation", [&](Imu& imu) {
        // The flag keeps its negative sense: 0 becomes false and asks for compensation to stay on,
        // while any other value, such as 2 or -1, becomes true and asks for it to be off.
        return imu.SetTemperatureCompensationDisable(bTempCompDisable != 0, timeoutMs);
    });
}

ZA_API int32_t c_TirrelIMU_SetCompassDeclination(void* handle, int32_t timeoutMs, double angleDegOffset) {
    return TirrelImus().Call(handle, "Set Compass Declination",
                             [&](Imu& imu) { return imu.SetCompassDeclination(angleDegOffset, timeoutMs); });
}

ZA_API int32_t c_TirrelIMU_SetCompassAngle(void* handle, int32_t timeoutMs, double angleDeg) {
    return TirrelImus().Call(handle, "Set Compass Angle",
                             [&](Imu& imu) { return imu.SetCompassAngle(angleDeg, timeoutMs); });
}

// calMode travels as a plain int32_t with no range check here, so judging an unknown mode is left
// to the object. Both sides take the mode first, and as both arguments are int32_t, a swap would
// build unnoticed.
ZA_API int32_t c_TirrelIMU_EnterCalibrationMode(void* handle, int32_t calMode, int32_t timeoutMs) {
    return TirrelImus().Call(handle, "Enter Calibration Mode",
                             [&](Imu& imu) { return imu.EnterCalibrationMode(calMode, timeoutMs); });
}

// ---- Measurements ----

ZA_API int32_t c_TirrelIMU_GetGeneralStatus(void* handle, int32_t* state, int32_t* currentMode,
                                            int32_t* calibrationError, int32_t* bootCalibrating, double* tempC,
                                            int32_t* upTime, int32_t* noMotionBiasCount, int32_t* tempCompensationCount,
                                            int32_t* lastError) {
    // Passes the same nine pointers twice: the lambda gives them to the object, and the trailing
    // list shows them to Call. A new output has to be added in both places.
    return TirrelImus().Call(
        handle, "Get General Status",
        [&](Imu& imu) {
            // All but tempC are int32_t pointers, so the compiler can't catch two that change
            // places; the order must match the object's parameter list.
            return imu.GetGeneralStatus(state, currentMode, calibrationError, bootCalibrating, tempC, upTime,
                                        noMotionBiasCount, tempCompensationCount, lastError);
        },
        state, currentMode, calibrationError, bootCalibrating, tempC, upTime, noMotionBiasCount, tempCompensationCount,
        lastError);
}

// The array parameter is really a double pointer, so the size 4 is a promise by the caller that
// the compiler doesn't enforce. Call, too, receives just the address of the first element.
ZA_API int32_t c_TirrelIMU_Get6dQuaternion(void* handle, double wxyz[4]) {
    return TirrelImus().Call(
        handle, "Get 6d Quaternion", [&](Imu& imu) { return imu.Get6dQuaternion(wxyz); }, wxyz);
}

ZA_API int32_t c_TirrelIMU_GetYawPitchRoll(void* handle, double ypr[3]) {
    return TirrelImus().Call(
        handle, "Get Yaw Pitch Roll", [&](Imu& imu) { return imu.GetYawPitchRoll(ypr); }, ypr);
}

// Its log entries carry the label Get Yaw Pitch Roll, shared with c_TirrelIMU_GetYawPitchRoll and
// c_TirrelIMU_GetGravityVector, so the label alone doesn't tell which of the three was called.
ZA_API int32_t c_TirrelIMU_GetYawPitchRoll2(void* handle, double ypr[3]) {
    return TirrelImus().Call(
        handle, "Get Yaw Pitch Roll", [&](Imu& imu) { return imu.GetYawPitchRoll2(ypr); }, ypr);
}

ZA_API int32_t c_TirrelIMU_GetYaw(void* handle, double* yaw) {
    return TirrelImus().Call(
        handle, "Get Yaw", [&](Imu& imu) { return imu.GetYaw(yaw); }, yaw);
}

ZA_API int32_t c_TirrelIMU_GetPitch(void* handle, double* pitch) {
    return TirrelImus().Call(
        handle, "Get pitch", [&](Imu& imu) { return imu.GetPitch(pitch); }, pitch);
}

ZA_API int32_t c_TirrelIMU_GetRoll(void* handle, double* roll) {
    return TirrelImus().Call(
        handle, "Get roll", [&](Imu& imu) { return imu.GetRoll(roll); }, roll);
}

ZA_API int32_t c_TirrelIMU_GetGravityVector(void* handle, double gravity[3]) {
    return TirrelImus().Call(
        handle, "Get Yaw Pitch Roll", [&](Imu& imu) { return imu.GetGravityVector(gravity); }, gravity);
}

ZA_API int32_t c_TirrelIMU_GetAccumGyro(void* handle, double xyz[3]) {
    return TirrelImus().Call(
        handle, "Get Accum Gyro", [&](Imu& imu) { return imu.GetAccumGyro(xyz); }, xyz);
}

ZA_API int32_t c_TirrelIMU_GetAbsoluteCompassHeading(void* handle, double* heading) {
    return TirrelImus().Call(
        handle, "Get Absolute Compass Heading", [&](Imu& imu) { return imu.GetAbsoluteCompassHeading(heading); },
        heading);
}

ZA_API int32_t c_TirrelIMU_GetCompassHeading(void* handle, double* heading) {
    return TirrelImus().Call(
        handle, "Get Compass Heading", [&](Imu& imu) { return imu.GetCompassHeading(heading); }, heading);
}

ZA_API int32_t c_TirrelIMU_GetCompassFieldStrength(void* handle, double* fieldStrength) {
    return TirrelImus().Call(
        handle, "Get Compass Field Strength", [&](Imu& imu) { return imu.GetCompassFieldStrength(fieldStrength); },
        fieldStrength);
}

ZA_API int32_t c_TirrelIMU_GetTemp(void* handle, double* temperature) {
    return TirrelImus().Call(
        handle, "Get Temp", [&](Imu& imu) { return imu.GetTemp(temperature); }, temperature);
}

ZA_API int32_t c_TirrelIMU_GetState(void* handle, int32_t* state) {
    return TirrelImus().Call(
        handle, "Get State", [&](Imu& imu) { return imu.GetState(state); }, state);
}

ZA_API int32_t c_TirrelIMU_GetUpTime(void* handle, int32_t* upTime) {
    return TirrelImus().Call(
        handle, "Get Up Time", [&](Imu& imu) { return imu.GetUpTime(upTime); }, upTime);
}

// The elements are int16_t, not double as in c_TirrelIMU_GetRawGyro, so a buffer made for one of
// these getters doesn't fit the other.
ZA_API int32_t c_TirrelIMU_GetRawMagnetometer(void* handle, int16_t xyz[3]) {
    return TirrelImus().Call(
        handle, "Get Raw Magnetometer", [&](Imu& imu) { return imu.GetRawMagnetometer(xyz); }, xyz);
}

ZA_API int32_t c_TirrelIMU_GetBiasedMagnetometer(void* handle, int16_t xyz[3]) {
    return TirrelImus().Call(
        handle, "Get Biased Magnetometer", [&](Imu& imu) { return imu.GetBiasedMagnetometer(xyz); }, xyz);
}

ZA_API int32_t c_TirrelIMU_GetBiasedAccelerometer(void* handle, int16_t xyz[3]) {
    return TirrelImus().Call(
        handle, "Get Biased Accelerometer", [&](Imu& imu) { return imu.GetBiasedAccelerometer(xyz); }, xyz);
}

ZA_API int32_t c_TirrelIMU_GetRawGyro(void* handle, double xyz[3]) {
    return TirrelImus().Call(
        handle, "Get Raw Gyro", [&](Imu& imu) { return imu.GetRawGyro(xyz); }, xyz);
}

ZA_API int32_t c_TirrelIMU_GetAccelerometerAngles(void* handle, double tiltAngles[3]) {
    return TirrelImus().Call(
        handle, "Get Accelerometer Angles", [&](Imu& imu) { return imu.GetAccelerometerAngles(tiltAngles); },
        tiltAngles);
}

// The outputs are filled whatever the return code, so a caller has to look at that code before
// relying on heading, isFusing or isValid.
ZA_API int32_t c_TirrelIMU_GetFusedHeading2(void* handle, int32_t* isFusing, int32_t* isValid, double* heading,
                                            int32_t* lastError) {
    return TirrelImus().Call(
        handle, "Get Fused Heading",
        [&](Imu& imu) { return imu.GetFusedHeading2(isFusing, isValid, heading, lastError); }, isFusing, isValid,
        heading, lastError);
}

// Shares its log label with c_TirrelIMU_GetFusedHeading2 but gives the heading alone. C linkage
// has no overloading, so the two forms need different names.
ZA_API int32_t c_TirrelIMU_GetFusedHeading1(void* handle, double* heading) {
    return TirrelImus().Call(
        handle, "Get Fused Heading", [&](Imu& imu) { return imu.GetFusedHeading1(heading); }, heading);
}

}  // extern "C"
