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
/* The simulation's last error for the device's kind; 200 for an unknown device. */
ZA_API int32_t c_SimGetLastError(int32_t type, int32_t deviceNumber);

#ifdef __cplusplus
}

/* The physics exchange is for C++ callers only: the name is a std::string and the value a
 * reference, with C linkage. */
#include <string>

extern "C" {
/* Sets a named physics input: 0, 200 for an unknown device, else the simulation's code (-2 for an
 * unknown name). */
ZA_API int32_t c_SimSetPhysicsInput(int32_t type, int32_t deviceNumber, const std::string& name, double value);
/* Reads a named physics value into value: 0, 200 for an unknown device, else the simulation's code
 * (-2 for an unknown name). */
ZA_API int32_t c_SimGetPhysicsValue(int32_t type, int32_t deviceNumber, const std::string& name, double& value);
}

/* For callers holding a C string and an output pointer: -2 for a NULL one. */
inline int32_t c_SimGetPhysicsValue(int32_t type, int32_t deviceNumber, const char* name, double* value) {
    if (name == nullptr || value == nullptr) return -2;
    return c_SimGetPhysicsValue(type, deviceNumber, std::string(name), *value);
}
#endif

#endif
