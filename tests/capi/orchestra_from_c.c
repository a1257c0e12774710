/*
 * Wraps orchestra create and destroy for C callers; destroy first reads the playing flag and time,
 * returning -1 without destroying if either fails.
 */
#include "capi/orchestra_from_c.h"

#include "zorv_aldrith/orchestra.h"

void* FromC_OrchestraCreate(void) { return c_Orchestra_Create0(); }

int32_t FromC_OrchestraDestroy(void* orchestra) {
    bool playing = false;
    int32_t timeMs = 0;
    if (c_Orchestra_IsPlaying(orchestra, &playing) != 0 || c_Orchestra_GetCurrentTime(orchestra, &timeMs) != 0) {
        return -1;
    }
    return c_Orchestra_Destroy(orchestra);
}
