/* Compiled as C: the public header must be plain C. Drives every function once. */
#include <stddef.h>

#include "zorv_aldrith/buff_traj_point_stream.h"

int32_t RunStreamFunctionsFromC(void) {
    void* handle = c_BuffTrajPointStream_Create1();
    void* looked_up = NULL;
    if (handle == NULL) return 1;
    if (c_BuffTrajPointStream_Write(handle, 0, 1, false, true, 10, false, 1.0, 2.0, 0.5, 0.0, 0.0, 0.0) != 0) return 2;
    if (c_BuffTrajPointStream_Lookup(handle, &looked_up) != 0 || looked_up != handle) return 3;
    if (c_BuffTrajPointStream_Clear(handle) != 0) return 4;
    if (c_BuffTrajPointStream_Destroy(handle) != 0) return 5;
    if (c_BuffTrajPointStream_Destroy(handle) != -601) return 6;
    c_BuffTrajPointStream_DestroyAll();
    return 0;
}
