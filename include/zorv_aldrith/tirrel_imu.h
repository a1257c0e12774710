#ifndef ZORV_ALDRITH_TIRREL_IMU_H
#define ZORV_ALDRITH_TIRREL_IMU_H

/* The inertial measurement unit: create one with c_TirrelIMU_Create1 (on the bus) or
 * c_TirrelIMU_Create2 (cabled to a motor controller's data port), pass the returned handle to every
 * other call, and destroy it with c_TirrelIMU_Destroy. Hardware versions are "v1" and "v2"; only "v2"
 * has the gravity vector and the fault frames.
 *
 * Every call that takes a handle returns a result code: 0 success, negative errors, small positive
 * warnings (101: not supported by this hardware), and -601 for a handle that is not (or no longer)
 * registered. A non-zero result is logged once per call. Getters write their outputs also when no
 * status frame arrived (decoded from zero bytes) and return -3 then; on -601 nothing is written.
 * Outputs go through the caller's pointers, which must be valid. Calls on one handle are serialised;
 * calls on different handles run in parallel. Angles are in degrees. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "zorv_aldrith/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Bits of faultBits (c_TirrelIMU_GetFaults, c_TirrelIMU_GetStickyFaults). */
enum {
    ZA_TIRREL_FAULT_HARDWARE = 1 << 0,
    ZA_TIRREL_FAULT_API = 1 << 1,
    ZA_TIRREL_FAULT_SUPPLY_TOO_LOW = 1 << 2,
    ZA_TIRREL_FAULT_BOOT_DURATION_ENABLED = 1 << 3,
    ZA_TIRREL_FAULT_SATURATED_ACCELEROMETER = 1 << 4,
    ZA_TIRREL_FAULT_SATURATED_GYRO = 1 << 5,
    ZA_TIRREL_FAULT_SATURATED_MAGNETOMETER = 1 << 6,
    ZA_TIRREL_FAULT_MAGNETOMETER = 1 << 7,
    ZA_TIRREL_FAULT_ACCELEROMETER = 1 << 8,
    ZA_TIRREL_FAULT_GYRO = 1 << 9
};

/* --- Lifecycle (never log) ------------------------------------------------------------------------ */

/* Device number kept to 0..63; a NULL text reads as the empty text. */
ZA_API void* c_TirrelIMU_Create1(int32_t deviceNumber, const char* hardwareVersion, const char* canbus);
ZA_API void* c_TirrelIMU_Create2(int32_t morvoDeviceNumber, const char* hardwareVersion);
ZA_API int32_t c_TirrelIMU_Destroy(void* handle);
ZA_API void c_TirrelIMU_DestroyAll(void);
/* Writes the empty text first when capacity > 0; 0 or -601. */
ZA_API int32_t c_TirrelIMU_GetDescription(void* handle, char* buffer, int32_t capacity, size_t* length);

/* --- Settings ------------------------------------------------------------------------------------- */

ZA_API int32_t c_TirrelIMU_SetYaw(void* handle, int32_t timeoutMs, double angleDeg);
ZA_API int32_t c_TirrelIMU_AddYaw(void* handle, int32_t timeoutMs, double angleDeg);
ZA_API int32_t c_TirrelIMU_SetYawToCompass(void* handle, int32_t timeoutMs);
/* Whole degrees. */
ZA_API int32_t c_TirrelIMU_SetFusedHeading(void* handle, int32_t timeoutMs, double angleDeg);
ZA_API int32_t c_TirrelIMU_AddFusedHeading(void* handle, int32_t timeoutMs, double angleDeg);
ZA_API int32_t c_TirrelIMU_SetFusedHeadingToCompass(void* handle, int32_t timeoutMs);
ZA_API int32_t c_TirrelIMU_SetAccumZAngle(void* handle, int32_t timeoutMs, double angleDeg);
ZA_API int32_t c_TirrelIMU_SetTemperatureCompensationDisable(void* handle, int32_t bTempCompDisable,
                                                            int32_t timeoutMs);
/* Not supported: 101 for a registered handle. */
ZA_API int32_t c_TirrelIMU_SetCompassDeclination(void* handle, int32_t timeoutMs, double angleDegOffset);
ZA_API int32_t c_TirrelIMU_SetCompassAngle(void* handle, int32_t timeoutMs, double angleDeg);
ZA_API int32_t c_TirrelIMU_EnterCalibrationMode(void* handle, int32_t calMode, int32_t timeoutMs);

/* --- Measurements --------------------------------------------------------------------------------- */

/* state: 0 no communication, 1 initializing, 2 ready, 3 user calibration. */
ZA_API int32_t c_TirrelIMU_GetGeneralStatus(void* handle, int32_t* state, int32_t* currentMode,
                                            int32_t* calibrationError, int32_t* bootCalibrating, double* tempC,
                                            int32_t* upTime, int32_t* noMotionBiasCount,
                                            int32_t* tempCompensationCount, int32_t* lastError);
/* The device's last error is the result; logs only -601. */
ZA_API int32_t c_TirrelIMU_GetLastError(void* handle);
/* Seconds; logs only -601. */
ZA_API int32_t c_TirrelIMU_GetLastTimestamp(void* handle, double* timestampSec);
ZA_API int32_t c_TirrelIMU_Get6dQuaternion(void* handle, double wxyz[4]);
ZA_API int32_t c_TirrelIMU_GetYawPitchRoll(void* handle, double ypr[3]);
/* Yaw, pitch and roll computed from the quaternion. */
ZA_API int32_t c_TirrelIMU_GetYawPitchRoll2(void* handle, double ypr[3]);
ZA_API int32_t c_TirrelIMU_GetYaw(void* handle, double* yaw);
ZA_API int32_t c_TirrelIMU_GetPitch(void* handle, double* pitch);
ZA_API int32_t c_TirrelIMU_GetRoll(void* handle, double* roll);
/* "v2" only: 101 on "v1", gravity untouched. Behind a motor controller the gravity and fault frames
 * are not carried, so these give -3 there. */
ZA_API int32_t c_TirrelIMU_GetGravityVector(void* handle, double gravity[3]);
ZA_API int32_t c_TirrelIMU_GetAccumGyro(void* handle, double xyz[3]);
/* Kept to 0..360. */
ZA_API int32_t c_TirrelIMU_GetAbsoluteCompassHeading(void* handle, double* heading);
ZA_API int32_t c_TirrelIMU_GetCompassHeading(void* handle, double* heading);
/* Microtesla. */
ZA_API int32_t c_TirrelIMU_GetCompassFieldStrength(void* handle, double* fieldStrength);
ZA_API int32_t c_TirrelIMU_GetTemp(void* handle, double* temperature);
ZA_API int32_t c_TirrelIMU_GetState(void* handle, int32_t* state);
ZA_API int32_t c_TirrelIMU_GetUpTime(void* handle, int32_t* upTime);
ZA_API int32_t c_TirrelIMU_GetRawMagnetometer(void* handle, int16_t xyz[3]);
ZA_API int32_t c_TirrelIMU_GetBiasedMagnetometer(void* handle, int16_t xyz[3]);
ZA_API int32_t c_TirrelIMU_GetBiasedAccelerometer(void* handle, int16_t xyz[3]);
/* Degrees per second. */
ZA_API int32_t c_TirrelIMU_GetRawGyro(void* handle, double xyz[3]);
ZA_API int32_t c_TirrelIMU_GetAccelerometerAngles(void* handle, double tiltAngles[3]);
ZA_API int32_t c_TirrelIMU_GetFusedHeading2(void* handle, int32_t* isFusing, int32_t* isValid, double* heading,
                                            int32_t* lastError);
ZA_API int32_t c_TirrelIMU_GetFusedHeading1(void* handle, double* heading);

/* --- Identity, firmware, errors ------------------------------------------------------------------- */

ZA_API int32_t c_TirrelIMU_GetResetCount(void* handle, int32_t* count);
ZA_API int32_t c_TirrelIMU_GetResetFlags(void* handle, int32_t* flags);
ZA_API int32_t c_TirrelIMU_GetFirmwareVersion(void* handle, int32_t* version);
ZA_API int32_t c_TirrelIMU_HasResetOccurred(void* handle, bool* hasReset);
/* Stores error as the device's last error; logs only -601. */
ZA_API int32_t c_TirrelIMU_SetLastError(void* handle, int32_t error);

/* --- Raw parameters ------------------------------------------------------------------------------- */

/* Only the low 8 bits of subValue are sent. */
ZA_API int32_t c_TirrelIMU_ConfigSetParameter(void* handle, int32_t param, int32_t subValue, int32_t ordinal,
                                              int32_t timeoutMs, double value);
ZA_API int32_t c_TirrelIMU_ConfigGetParameter(void* handle, int32_t param, double* value, int32_t ordinal,
                                              int32_t timeoutMs);
/* valueToSend is sent with the request; subValue is sent and receives the answer's sub-value. */
ZA_API int32_t c_TirrelIMU_ConfigGetParameter_6(void* handle, int32_t param, int32_t valueToSend,
                                                int32_t* valueReceived, uint8_t* subValue, int32_t ordinal,
                                                int32_t timeoutMs);
ZA_API int32_t c_TirrelIMU_ConfigSetCustomParam(void* handle, int32_t newValue, int32_t paramIndex,
                                                int32_t timeoutMs);
ZA_API int32_t c_TirrelIMU_ConfigGetCustomParam(void* handle, int32_t* readValue, int32_t paramIndex,
                                                int32_t timeoutMs);
ZA_API int32_t c_TirrelIMU_ConfigFactoryDefault(void* handle, int32_t timeoutMs);

/* --- Faults ("v2" only: 101 and faultBits 0 on other hardware) ------------------------------------ */

ZA_API int32_t c_TirrelIMU_GetFaults(void* handle, int32_t* faultBits);
ZA_API int32_t c_TirrelIMU_GetStickyFaults(void* handle, int32_t* faultBits);
ZA_API int32_t c_TirrelIMU_ClearStickyFaults(void* handle, int32_t timeoutMs);

/* --- Frame periods -------------------------------------------------------------------------------- */

/* periodMs is kept to 0..255 (0 asks for 1 ms). */
ZA_API int32_t c_TirrelIMU_SetStatusFramePeriod(void* handle, int32_t frame, int32_t periodMs, int32_t timeoutMs);
ZA_API int32_t c_TirrelIMU_GetStatusFramePeriod(void* handle, int32_t frame, int32_t* periodMs, int32_t timeoutMs);
/* periodMs is kept to 0..255; -9 when the frame is not one of the IMU's control frames. */
ZA_API int32_t c_TirrelIMU_SetControlFramePeriod(void* handle, int32_t frame, int32_t periodMs);

#ifdef __cplusplus
}
#endif

#endif
