/* A robot program written in C: the public header must compile as plain C. */

#include "zorv_aldrith/lumetta.h"

#include "capi/lumetta_from_c.h"

int32_t LumettaFromC_BlockSetAndRead(int32_t deviceNumber, double* volts, int32_t* faults) {
    void* handle = c_Lumetta_Create1(deviceNumber, NULL);
    int32_t result = 0;
    if (handle == NULL) return -1000;
    result = c_Lumetta_BlockSet(handle, 255, 128, 0, 0, 0, 60);
    c_Lumetta_GetBusVoltage(handle, volts);
    c_Lumetta_GetFaults(handle, faults);
    if (c_Lumetta_Destroy(handle) != 0) return -1000;
    return result;
}
