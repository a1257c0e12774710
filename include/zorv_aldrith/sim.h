#ifndef ZORV_ALDRITH_SIM_H
#define ZORV_ALDRITH_SIM_H

/* Simulated devices: create them and exchange physics values with them. A device is named by its
 * kind and its device number (0..63). */

#include <stdint.h>

#include "zorv_aldrith/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Device kinds. */
enum {
    ZA_SIM_MORVO_QRK = 0,
    ZA_SIM_PELLAN_TVK = 1,
    ZA_SIM_TIRREL_IMU = 2,                        /* on the bus */
    ZA_SIM_TIRREL_IMU_THROUGH_MOT_CONTROLLER = 3, /* reached through a motor controller */
    ZA_SIM_MORVO_ZD = 4,
    ZA_SIM_VORTISK = 5
};

/* Creates a simulated device (and starts the library first when needed): 0, 101 for an unknown
 * kind, or the simulation's failure code. */
ZA_API int32_t c_SimCreate(int32_t type, int32_t deviceNumber);
/* 0, or 200 when no such device exists. */
ZA_API int32_t c_SimDestroy(int32_t type, int32_t deviceNumber);
/* Stops the simulation; 0. */
ZA_API int32_t c_SimDestroyAll(void);
/* Sets a named physics input: 0, 200 for an unknown device, -2 for a NULL name, else the
 * simulation's code. */
ZA_API int32_t c_SimSetPhysicsInput(int32_t type, int32_t deviceNumber, const char* name, double value);
/* Reads a named physics value into *value: 0, 200 for an unknown device, -2 for a NULL name or
 * value pointer, else the simulation's code. */
ZA_API int32_t c_SimGetPhysicsValue(int32_t type, int32_t deviceNumber, const char* name, double* value);
/* The simulation's last error for the device's kind; 200 for an unknown device. */
ZA_API int32_t c_SimGetLastError(int32_t type, int32_t deviceNumber);

#ifdef __cplusplus
}
#endif

#endif
