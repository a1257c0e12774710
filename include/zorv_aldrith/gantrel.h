#ifndef ZORV_ALDRITH_GANTREL_H
#define ZORV_ALDRITH_GANTREL_H

/* CAN IO boards: create one with c_Gantrel_Create1, pass the returned handle to every other call, and
 * destroy it with c_Gantrel_Destroy (c_DestroyAll destroys every board too). A board has three LED
 * outputs (channels 0..2), eleven general-purpose pins (0..10), four PWM outputs and inputs (0..3), a
 * quadrature encoder input and a bus-voltage reading; it is always on the default bus.
 *
 * Every call that takes a handle returns a result code: 0 success, negative errors, small positive
 * warnings, and -601 for a handle that is not (or no longer) registered. A non-zero result is logged
 * once per call. Outputs go through the caller's pointers, which must be valid; on -601 nothing is
 * written. Calls on one handle are serialised; calls on different handles run in parallel.
 *
 * A channel or pin out of its range gives -2 and changes nothing; duties saturate to 0..1023. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "zorv_aldrith/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* --- Lifecycle ---------------------------------------------------------------------------------- */

/* Device number taken modulo 64. */
ZA_API void* c_Gantrel_Create1(int32_t deviceNumber);
/* 0, or -601 (not logged). The board's control frames stop. */
ZA_API int32_t c_Gantrel_Destroy(void* handle);
ZA_API void c_Gantrel_DestroyAll(void);
/* Writes the empty text first when capacity > 0; 0 or -601; never logs. */
ZA_API int32_t c_Gantrel_GetDescription(void* handle, char* buffer, int32_t capacity, size_t* length);
/* The board's last error, never logged for a registered handle. */
ZA_API int32_t c_Gantrel_GetLastError(void* handle);
ZA_API void c_Gantrel_SetLastError(void* handle, int32_t error);

/* --- Outputs ------------------------------------------------------------------------------------ */

ZA_API int32_t c_Gantrel_SetLEDOutput(void* handle, int32_t dutyCycle, int32_t ledChannel);
/* 11-bit masks, bit k = pin k. */
ZA_API int32_t c_Gantrel_SetGeneralOutputs(void* handle, int32_t outputBits, int32_t isOutputBits);
ZA_API int32_t c_Gantrel_SetGeneralOutput(void* handle, int32_t pin, bool outputValue, bool outputEnable);
ZA_API int32_t c_Gantrel_SetPWMOutput(void* handle, int32_t pwmChannel, int32_t dutyCycle);
ZA_API int32_t c_Gantrel_EnablePWMOutput(void* handle, int32_t pwmChannel, bool enable);

/* --- Inputs ------------------------------------------------------------------------------------- */

/* Writes min(capacity, 11) pin levels, pin 0 first. */
ZA_API int32_t c_Gantrel_GetGeneralInputs(void* handle, bool* allPins, int32_t capacity);
ZA_API int32_t c_Gantrel_GetGeneralInput(void* handle, int32_t pin, bool* value);
/* Element 0 the pulse width, element 1 the period, in microseconds. */
ZA_API int32_t c_Gantrel_GetPWMInput(void* handle, int32_t pwmChannel, double pulseWidthAndPeriod[2]);
ZA_API int32_t c_Gantrel_GetBusVoltage(void* handle, double* volts);
ZA_API int32_t c_Gantrel_GetQuadraturePosition(void* handle, int32_t* position);
ZA_API int32_t c_Gantrel_SetQuadraturePosition(void* handle, int32_t newPosition, int32_t timeoutMs);
ZA_API int32_t c_Gantrel_GetQuadratureVelocity(void* handle, int32_t* velocity);
ZA_API int32_t c_Gantrel_GetQuadratureSensor(void* handle, int32_t* position, int32_t* velocity);

/* --- Configuration ------------------------------------------------------------------------------ */

ZA_API int32_t c_Gantrel_ConfigVelocityMeasurementPeriod(void* handle, int32_t period, int32_t timeoutMs);
ZA_API int32_t c_Gantrel_ConfigVelocityMeasurementWindow(void* handle, int32_t windowSize, int32_t timeoutMs);
ZA_API int32_t c_Gantrel_ConfigClearPositionOnLimitF(void* handle, bool clear, int32_t timeoutMs);
ZA_API int32_t c_Gantrel_ConfigClearPositionOnLimitR(void* handle, bool clear, int32_t timeoutMs);
ZA_API int32_t c_Gantrel_ConfigClearPositionOnQuadIdx(void* handle, bool clear, int32_t timeoutMs);
ZA_API int32_t c_Gantrel_ConfigFactoryDefault(void* handle, int32_t timeoutMs);
ZA_API int32_t c_Gantrel_ConfigSetParameter(void* handle, int32_t param, uint8_t subValue, int32_t ordinal,
                                            int32_t timeoutMs, double value);
ZA_API int32_t c_Gantrel_ConfigGetParameter(void* handle, int32_t param, double* value, int32_t ordinal,
                                            int32_t timeoutMs);
/* Sends `value` and *subValue with the request; *subValue receives the answer's. */
ZA_API int32_t c_Gantrel_ConfigGetParameter_6(void* handle, int32_t param, int32_t value, int32_t* valueReceived,
                                              uint8_t* subValue, int32_t ordinal, int32_t timeoutMs);
ZA_API int32_t c_Gantrel_ConfigSetCustomParam(void* handle, int32_t value, int32_t paramIndex, int32_t timeoutMs);
ZA_API int32_t c_Gantrel_ConfigGetCustomParam(void* handle, int32_t* value, int32_t paramIndex, int32_t timeoutMs);

/* --- Faults, identity, frame periods ------------------------------------------------------------ */

/* The board reports no faults: 0 written, 101 returned (and logged). */
ZA_API int32_t c_Gantrel_GetFaults(void* handle, int32_t* faultBits);
ZA_API int32_t c_Gantrel_GetStickyFaults(void* handle, int32_t* faultBits);
ZA_API int32_t c_Gantrel_ClearStickyFaults(void* handle, int32_t timeoutMs);
ZA_API int32_t c_Gantrel_GetFirmwareVersion(void* handle, int32_t* version);
ZA_API int32_t c_Gantrel_HasResetOccurred(void* handle, bool* hasReset);
ZA_API int32_t c_Gantrel_SetStatusFramePeriod(void* handle, int32_t frame, uint8_t periodMs, int32_t timeoutMs);
ZA_API int32_t c_Gantrel_GetStatusFramePeriod(void* handle, int32_t frame, int32_t* periodMs, int32_t timeoutMs);
/* Clamped to 0..255 ms; -9 for a frame the board has not started. */
ZA_API int32_t c_Gantrel_SetControlFramePeriod(void* handle, int32_t frame, int32_t periodMs);

#ifdef __cplusplus
}
#endif

#endif
