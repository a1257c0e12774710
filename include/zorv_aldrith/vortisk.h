#ifndef ZORV_ALDRITH_VORTISK_H
#define ZORV_ALDRITH_VORTISK_H

/* Magnetic rotary encoders: create one with c_Vortisk_Create1, pass the returned handle to every
 * other call, and destroy it with c_Vortisk_Destroy. c_DestroyAll leaves encoders registered.
 *
 * Every call that takes a handle returns a result code: 0 success, negative errors, small positive
 * warnings, and -601 for a handle that is not (or no longer) registered. A non-zero result is logged
 * once per call. Outputs go through the caller's pointers, which must be valid; on -601 nothing is
 * written. Positions and velocities are in the unit the encoder is configured with
 * (c_Vortisk_ConfigFeedbackCoefficient). Calls on one handle are serialised; calls on different
 * handles run in parallel. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "zorv_aldrith/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* --- Lifecycle ---------------------------------------------------------------------------------- */

/* Device number 0..63 (higher bits are ignored); at most the first 29 characters of the bus name are
 * kept, a null name is the default bus. Never logs. */
ZA_API void* c_Vortisk_Create1(int32_t deviceNumber, const char* canbus);
/* 0, or -601 (not logged). */
ZA_API int32_t c_Vortisk_Destroy(void* handle);
ZA_API void c_Vortisk_DestroyAll(void);
/* "Vortisk <n>", plus " (<bus>)" for a named bus. Writes the empty text first when capacity > 0;
 * 0 or -601; never logs. */
ZA_API int32_t c_Vortisk_GetDescription(void* handle, char* buffer, int32_t capacity, size_t* length);

/* --- Last error, unit and time of the last getter ------------------------------------------------ */

/* Returns the device's last error; logs only -601. */
ZA_API int32_t c_Vortisk_GetLastError(void* handle);
/* The unit of the value the last getter returned; *length = bytes written with the NUL. */
ZA_API int32_t c_Vortisk_GetLastUnitString(void* handle, char* buffer, int32_t capacity, int32_t* length);
ZA_API int32_t c_Vortisk_GetLastTimestamp(void* handle, double* timestampSec);

/* --- Status -------------------------------------------------------------------------------------- */

ZA_API int32_t c_Vortisk_GetBusVoltage(void* handle, double* volts);
/* 0..3. */
ZA_API int32_t c_Vortisk_GetMagnetFieldStrength(void* handle, int32_t* strength);
ZA_API int32_t c_Vortisk_GetPosition(void* handle, double* position);
ZA_API int32_t c_Vortisk_GetVelocity(void* handle, double* velocity);
ZA_API int32_t c_Vortisk_GetAbsolutePosition(void* handle, double* position);
/* Flags 0-3 in bits 0-3, flag 4 in bit 7; written whatever the result. */
ZA_API int32_t c_Vortisk_GetFaults(void* handle, int32_t* faultBits);
ZA_API int32_t c_Vortisk_GetStickyFaults(void* handle, int32_t* faultBits);
ZA_API int32_t c_Vortisk_ClearStickyFaults(void* handle, int32_t timeoutMs);
ZA_API int32_t c_Vortisk_GetFirmwareVersion(void* handle, int32_t* version);
ZA_API int32_t c_Vortisk_HasResetOccurred(void* handle, bool* hasReset);

/* --- Position ------------------------------------------------------------------------------------ */

/* -2 and nothing sent when the position does not come to a whole count (no coefficient yet). */
ZA_API int32_t c_Vortisk_SetPosition(void* handle, int32_t timeoutMs, double newPosition);
ZA_API int32_t c_Vortisk_SetPositionToAbsolute(void* handle, int32_t timeoutMs);

/* --- Configuration ------------------------------------------------------------------------------- */

/* Non-zero is true. */
ZA_API int32_t c_Vortisk_ConfigSensorDirection(void* handle, int32_t bSensorDirection, int32_t timeoutMs);
ZA_API int32_t c_Vortisk_ConfigVelocityMeasurementPeriod(void* handle, int32_t period, int32_t timeoutMs);
ZA_API int32_t c_Vortisk_ConfigVelocityMeasurementWindow(void* handle, int32_t windowSize, int32_t timeoutMs);
ZA_API int32_t c_Vortisk_ConfigAbsoluteSensorRange(void* handle, int32_t absoluteSensorRange, int32_t timeoutMs);
ZA_API int32_t c_Vortisk_ConfigMagnetOffset(void* handle, int32_t timeoutMs, double offsetDegrees);
ZA_API int32_t c_Vortisk_ConfigSensorInitializationStrategy(void* handle, int32_t initializationStrategy,
                                                            int32_t timeoutMs);
/* Unit name (null: empty; a long name of the unit table is stored as its code), time base 0 per 100 ms,
 * 1 per second, 2 per minute, coefficient 0 <= c < 4 user units per count; -2 and nothing sent
 * otherwise. */
ZA_API int32_t c_Vortisk_ConfigFeedbackCoefficient(void* handle, const char* unitString, int32_t sensorTimeBase,
                                                   int32_t timeoutMs, double sensorCoefficient);
ZA_API int32_t c_Vortisk_ConfigFactoryDefault(void* handle, int32_t timeoutMs);
/* Only the low 8 bits of subValue are sent. */
ZA_API int32_t c_Vortisk_ConfigSetParameter(void* handle, int32_t param, int32_t subValue, int32_t ordinal,
                                            int32_t timeoutMs, double value);
ZA_API int32_t c_Vortisk_ConfigGetParameter(void* handle, int32_t param, double* value, int32_t ordinal,
                                            int32_t timeoutMs);
ZA_API int32_t c_Vortisk_ConfigGetParameter_6(void* handle, int32_t param, int32_t valueToSend, int32_t* valueReceived,
                                              uint8_t* subValue, int32_t ordinal, int32_t timeoutMs);
ZA_API int32_t c_Vortisk_ConfigSetCustomParam(void* handle, int32_t newValue, int32_t paramIndex, int32_t timeoutMs);
ZA_API int32_t c_Vortisk_ConfigGetCustomParam(void* handle, int32_t* readValue, int32_t paramIndex,
                                              int32_t timeoutMs);
/* frame: the API part of one of the encoder's status frames; periods beyond 255 ms are 255. */
ZA_API int32_t c_Vortisk_SetStatusFramePeriod(void* handle, int32_t frame, int32_t periodMs, int32_t timeoutMs);
ZA_API int32_t c_Vortisk_GetStatusFramePeriod(void* handle, int32_t frame, int32_t* periodMs, int32_t timeoutMs);

/* --- Configuration read back --------------------------------------------------------------------- */

ZA_API int32_t c_Vortisk_ConfigGetVelocityMeasurementPeriod(void* handle, int32_t* period, int32_t timeoutMs);
ZA_API int32_t c_Vortisk_ConfigGetVelocityMeasurementWindow(void* handle, int32_t* windowSize, int32_t timeoutMs);
ZA_API int32_t c_Vortisk_ConfigGetAbsoluteSensorRange(void* handle, int32_t* absoluteSensorRange, int32_t timeoutMs);
ZA_API int32_t c_Vortisk_ConfigGetMagnetOffset(void* handle, double* offsetDegrees, int32_t timeoutMs);
/* 0 or 1. */
ZA_API int32_t c_Vortisk_ConfigGetSensorDirection(void* handle, int32_t* bSensorDirection, int32_t timeoutMs);
ZA_API int32_t c_Vortisk_ConfigGetSensorInitializationStrategy(void* handle, int32_t* initializationStrategy,
                                                               int32_t timeoutMs);
ZA_API int32_t c_Vortisk_ConfigGetFeedbackCoefficient(void* handle, double* sensorCoefficient, int32_t timeoutMs);
/* *length = characters without the NUL; capacity < 1 gives -2 with nothing written. */
ZA_API int32_t c_Vortisk_ConfigGetFeedbackUnitString(void* handle, char* unitString, int32_t capacity,
                                                     int32_t* length, int32_t timeoutMs);
ZA_API int32_t c_Vortisk_ConfigGetFeedbackTimeBase(void* handle, int32_t* sensorTimeBase, int32_t timeoutMs);

#ifdef __cplusplus
}
#endif

#endif
