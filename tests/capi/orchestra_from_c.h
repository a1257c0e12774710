#pragma once

// Calls made from a plain C translation unit, so the orchestra header stays C.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void* FromC_OrchestraCreate(void);
int32_t FromC_OrchestraDestroy(void* orchestra);

#ifdef __cplusplus
}
#endif
