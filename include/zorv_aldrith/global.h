#ifndef ZORV_ALDRITH_GLOBAL_H
#define ZORV_ALDRITH_GLOBAL_H

/* The library-wide functions: robot enable and its feed watchdog, transmit enable, version, start
 * and stop of the library, buses, the receive auto-cache and I/O control. None takes a handle. */

#include <stdbool.h>
#include <stdint.h>

#include "zorv_aldrith/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Feeds the robot-enable watchdog: the robot counts as enabled for timeoutMs from now. 0 or less
 * disables at once. */
ZA_API void c_FeedEnable(int32_t timeoutMs);
/* Whether a positive feed timeout has not yet run out since the last feed. */
ZA_API bool c_GetEnableState(void);
/* Whether the robot-enable frame may be sent at all (default: true). */
ZA_API void c_SetTransmitEnable(bool enable);
ZA_API bool c_GetTransmitEnable(void);

/* The library version as (major << 16) | (minor << 8) | fix. */
ZA_API int32_t c_GetAldrithVersion(void);

/* Starts the library's background work (first call only) and returns an opaque pointer to it. */
ZA_API void* c_LoadAldrith(void);
/* Starts the platform; 0. */
ZA_API int32_t c_StartAll(void);
/* Stops the library: its background work, the diagnostics server, every motor controller, IMU and
 * IO board, then the platform. Other device families keep their handles. Returns the platform's
 * result (0). */
ZA_API int32_t c_DestroyAll(void);
/* Registers a CAN bus by name; the simulated platform has one bus and answers 102. */
ZA_API int32_t c_RegisterCANbus(const char* canbus);
/* 1: repeated reads of a slow status frame are answered from memory; any other value: off. 0. */
ZA_API int32_t c_Autocache_SetAutocacheLevel(int32_t level);
/* op 4: minimum spacing in ms of Java stack-trace captures, 0..10000 (0; -2 outside, negative values
 * included). Any other op: -1. */
ZA_API int32_t c_IoControl(int32_t op, int64_t value);

#ifdef __cplusplus
}
#endif

#endif
