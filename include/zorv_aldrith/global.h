#ifndef ZORV_ALDRITH_GLOBAL_H
#define ZORV_ALDRITH_GLOBAL_H

#include <stdint.h>

#include "zorv_aldrith/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The library version as (major << 16) | (minor << 8) | fix. */
ZA_API int32_t c_GetAldrithVersion(void);

#ifdef __cplusplus
}
#endif

#endif
