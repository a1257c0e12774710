#ifndef ZORV_ALDRITH_LUMETTA_H
#define ZORV_ALDRITH_LUMETTA_H

/* LED-strip controllers: create one with c_Lumetta_Create1, pass the returned handle to every other
 * call, and destroy it with c_Lumetta_Destroy. c_DestroyAll leaves LED controllers alone; only
 * c_Lumetta_Destroy and c_Lumetta_DestroyAll free them.
 *
 * Every call that takes a handle returns a result code: 0 success, negative errors, small positive
 * warnings, and -601 for a handle that is not (or no longer) registered. A non-zero result is logged
 * once per call. Outputs go through the caller's pointers; on -601 nothing is written. Calls on one
 * handle are serialised; calls on different handles run in parallel.
 *
 * Colours are 0..255, LED indices and counts 0..511, fractions 0..1 (NaN counts as 0); values outside
 * their ranges are clamped. Animation slots are 0..15 and must lie below the controller's animation
 * count (c_Lumetta_GetMaxSimultaneousAnimationCount); any other slot answers -506. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "zorv_aldrith/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* --- Lifecycle and identity --------------------------------------------------------------------- */

/* Device number kept to 0..63; the bus name is cut to 29 characters (null: the default bus). Never
 * logs. */
ZA_API void* c_Lumetta_Create1(int32_t deviceNumber, const char* canbus);
/* 0, or -601 (not logged). */
ZA_API int32_t c_Lumetta_Destroy(void* handle);
ZA_API void c_Lumetta_DestroyAll(void);
/* Writes the empty text first when capacity > 0; 0 or -601; never logs. */
ZA_API int32_t c_Lumetta_GetDescription(void* handle, char* buffer, int32_t capacity, size_t* length);
/* Returns the device's last error; logs only -601. */
ZA_API int32_t c_Lumetta_GetLastError(void* handle);
/* Stores the code as the device's last error; an unknown handle logs -601. */
ZA_API void c_Lumetta_SetLastError(void* handle, int32_t error);
ZA_API int32_t c_Lumetta_GetLastTimestamp(void* handle, double* seconds);
ZA_API int32_t c_Lumetta_GetFirmwareVersion(void* handle, int32_t* version);
ZA_API int32_t c_Lumetta_HasResetOccurred(void* handle, bool* hasReset);

/* --- LEDs and battery output -------------------------------------------------------------------- */

ZA_API int32_t c_Lumetta_BlockSet(void* handle, int32_t r, int32_t g, int32_t b, int32_t w, int32_t startIdx,
                                  int32_t count);
ZA_API int32_t c_Lumetta_SetStandardAnimation(void* handle, int32_t animIdx, int32_t numLed, int32_t ledOffset,
                                              bool flag, int32_t slot, double value1, double value2, double value3,
                                              double value4);
ZA_API int32_t c_Lumetta_SetTwoSizeAnimation(void* handle, int32_t animIdx, int32_t r, int32_t g, int32_t b,
                                             int32_t w, int32_t numLed, int32_t ledOffset, int32_t direction,
                                             int32_t size, int32_t slot, double speed);
ZA_API int32_t c_Lumetta_ClearAnimation(void* handle, int32_t slot);
ZA_API int32_t c_Lumetta_ModulateVBatOutput(void* handle, double dutyCycle);

/* --- Status ------------------------------------------------------------------------------------- */

ZA_API int32_t c_Lumetta_GetBusVoltage(void* handle, double* volts);
ZA_API int32_t c_Lumetta_Get5VRailVoltage(void* handle, double* volts);
ZA_API int32_t c_Lumetta_GetCurrent(void* handle, double* amps);
ZA_API int32_t c_Lumetta_GetTemperature(void* handle, double* degreesC);
/* 1.0 full output, 0.0 off, the duty cycle while modulating. */
ZA_API int32_t c_Lumetta_GetVBatModulation(void* handle, double* modulation);
ZA_API int32_t c_Lumetta_GetMaxSimultaneousAnimationCount(void* handle, int32_t* count);
/* Ten fault flags in bits 0-9; the controller reports none, so a registered handle gets 0. */
ZA_API int32_t c_Lumetta_GetFaults(void* handle, int32_t* faultBits);
ZA_API int32_t c_Lumetta_GetStickyFaults(void* handle, int32_t* faultBits);
ZA_API int32_t c_Lumetta_ClearStickyFaults(void* handle, int32_t timeoutMs);

/* --- Configuration ------------------------------------------------------------------------------ */

ZA_API int32_t c_Lumetta_ConfigFactoryDefault(void* handle, int32_t timeoutMs);
/* Only the low 8 bits of subValue are sent. */
ZA_API int32_t c_Lumetta_ConfigSetParameter(void* handle, int32_t param, int32_t subValue, int32_t ordinal,
                                            int32_t timeoutMs, double value);
ZA_API int32_t c_Lumetta_ConfigGetParameter(void* handle, int32_t param, double* value, int32_t ordinal,
                                            int32_t timeoutMs);
ZA_API int32_t c_Lumetta_ConfigSetCustomParam(void* handle, int32_t value, int32_t paramIndex, int32_t timeoutMs);
ZA_API int32_t c_Lumetta_ConfigGetCustomParam(void* handle, int32_t* value, int32_t paramIndex, int32_t timeoutMs);
/* The period is clamped to 0..255 ms (0 asks for 1 ms). */
ZA_API int32_t c_Lumetta_SetStatusFramePeriod(void* handle, int32_t frame, int32_t periodMs, int32_t timeoutMs);
ZA_API int32_t c_Lumetta_GetStatusFramePeriod(void* handle, int32_t frame, int32_t* periodMs, int32_t timeoutMs);
/* The period is clamped to 0..255 ms; -9 for a frame that is not being sent. */
ZA_API int32_t c_Lumetta_SetControlFramePeriod(void* handle, int32_t frame, int32_t periodMs);

#ifdef __cplusplus
}
#endif

#endif
