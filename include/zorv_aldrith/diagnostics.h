#ifndef ZORV_ALDRITH_DIAGNOSTICS_H
#define ZORV_ALDRITH_DIAGNOSTICS_H

#include <stdint.h>

#include "zorv_aldrith/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Gets the diagnostics server, creating it on first use (port 1250, start delay 5000 ms, its thread
 * started). Returns its address. */
ZA_API void* c_Aldrith_Diagnostics_Create(void);
/* Gets or creates the server; while it has not started listening, sets its port. Returns the state
 * it was in before the call. */
ZA_API int32_t c_Aldrith_Diagnostics_Create1(int32_t port);
/* Gets or creates the server; negative seconds shut it down at once, otherwise sets its start delay. */
ZA_API void c_Aldrith_Diagnostics_SetSecondsToStart(int32_t seconds);
/* Disposes the server once, if it exists; never creates it. */
ZA_API void c_Aldrith_Diagnostics_Dispose(void);
/* The platform's start-time setting: forwards to c_Aldrith_Diagnostics_SetSecondsToStart. */
ZA_API void c_SetAldrithDiagnosticsStartTime(int32_t seconds);

#ifdef __cplusplus
}
#endif

#endif
