/* The global and simulation headers as a C program sees them: these wrappers are compiled as C, so
 * the headers must be plain C and the calls go through the C calling convention. */

#include "capi/global_from_c.h"

#include "zorv_aldrith/diagnostics.h"
#include "zorv_aldrith/global.h"
#include "zorv_aldrith/sim.h"

int32_t FromC_IoControl(int32_t op, int64_t value) { return c_IoControl(op, value); }

int32_t FromC_Version(void) { return c_GetAldrithVersion(); }

bool FromC_FeedThenEnableState(int32_t timeoutMs) {
    c_FeedEnable(timeoutMs);
    return c_GetEnableState();
}

bool FromC_SetThenGetTransmitEnable(bool enable) {
    c_SetTransmitEnable(enable);
    return c_GetTransmitEnable();
}

/* The physics exchange takes C++ types and is declared for C++ only: C creates the device. */
int32_t FromC_SimCreate(int32_t deviceNumber) { return c_SimCreate(ZA_SIM_VORTISK, deviceNumber); }

int32_t FromC_DestroyAll(void) { return c_DestroyAll(); }
