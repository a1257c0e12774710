#ifndef ZA_TESTS_MOT_CONTROLLER_FROM_C_H
#define ZA_TESTS_MOT_CONTROLLER_FROM_C_H

/* Calls made from a C translation unit through the public motor-controller header. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when both calls answer -601 for a null handle and leave their outputs alone. */
int32_t MotControllerFromC_UnknownHandle(void);
/* Creates, reads the device number and destroys; the number, or -1 on any failure. */
int32_t MotControllerFromC_DeviceNumber(int32_t deviceNumber);

#ifdef __cplusplus
}
#endif

#endif
