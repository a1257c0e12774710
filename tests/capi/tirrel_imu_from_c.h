#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Reads yaw/pitch/roll, the quaternion, the raw magnetometer and the general status through the C
 * header from a C translation unit; the first non-zero result, else 0. */
int32_t TirrelImuReadPoseFromC(void* handle, double ypr[3], double wxyz[4], int16_t magnetometer[3]);

#ifdef __cplusplus
}
#endif
