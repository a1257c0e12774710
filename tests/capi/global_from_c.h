/*
 * Declares C-compiled wrappers for the library's global calls; the C linkage lets C++ tests link
 * to functions built as C.
 */
#ifndef ZA_TESTS_CAPI_GLOBAL_FROM_C_H
#define ZA_TESTS_CAPI_GLOBAL_FROM_C_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int32_t FromC_IoControl(int32_t op, int64_t value);
int32_t FromC_Version(void);
bool FromC_FeedThenEnableState(int32_t timeoutMs);
bool FromC_SetThenGetTransmitEnable(bool enable);
int32_t FromC_SimCreate(int32_t deviceNumber);
int32_t FromC_DestroyAll(void);

#ifdef __cplusplus
}
#endif

#endif
