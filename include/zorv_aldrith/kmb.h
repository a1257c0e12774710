#ifndef ZORV_ALDRITH_KMB_H
#define ZORV_ALDRITH_KMB_H

/* The power-distribution panel: sixteen channel currents and the bus voltage, read from the panel's
 * three status frames. The function has C++ linkage (its name carries its argument types), so it is
 * declared for C++ callers only. */

#ifdef __cplusplus

#include "zorv_aldrith/export.h"

/* Writes the bus voltage, up to `capacity` channel currents in amperes (at most 16, channel 0 first)
 * and the number written into *count (0 when capacity <= 0). A frame that did not arrive reads as
 * zeros: its channels are 0 A and the first missing frame's code (-3) is returned; the rest are still
 * decoded. The device number is taken modulo 64. -2 for a null busVoltage or count, or null currents
 * with a positive capacity. Calls are serialised; a non-zero result is logged. */
ZA_API int c_KMB_GetValues(int deviceNumber, double* busVoltage, double* currents, int capacity, int* count);

#endif

#endif
