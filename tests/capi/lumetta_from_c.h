#ifndef ZA_TESTS_LUMETTA_FROM_C_H
#define ZA_TESTS_LUMETTA_FROM_C_H

/* Calls made from a C translation unit through the public LED-controller header. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Creates a controller, sets a block of LEDs, reads the bus voltage into *volts and the fault bits
 * into *faults, and destroys it; the block-set result, or -1000 when create or destroy failed. */
int32_t LumettaFromC_BlockSetAndRead(int32_t deviceNumber, double* volts, int32_t* faults);

#ifdef __cplusplus
}
#endif

#endif
