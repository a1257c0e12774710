#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Calls a few encoder functions from C with `handle`, writes their results, then destroys it. */
int32_t VortiskFromC_ReadAll(void* handle, int32_t results[8]);

#ifdef __cplusplus
}
#endif
