/* The encoder's public header used from plain C: it must compile as C and its calls link. */

#include "capi/vortisk_from_c.h"

#include "zorv_aldrith/vortisk.h"

int32_t VortiskFromC_ReadAll(void* handle, int32_t results[8]) {
    double value = 0.0;
    int32_t number = 0;
    bool flag = false;
    char text[16] = {0};
    uint8_t sub = 0;
    results[0] = c_Vortisk_GetPosition(handle, &value);
    results[1] = c_Vortisk_GetFaults(handle, &number);
    results[2] = c_Vortisk_HasResetOccurred(handle, &flag);
    results[3] = c_Vortisk_GetLastUnitString(handle, text, (int32_t)sizeof text, &number);
    results[4] = c_Vortisk_ConfigGetFeedbackUnitString(handle, text, (int32_t)sizeof text, &number, 0);
    results[5] = c_Vortisk_ConfigGetParameter_6(handle, 442, 0, &number, &sub, 0, 0);
    results[6] = c_Vortisk_ConfigFeedbackCoefficient(handle, "deg", 0, 0, 1.0);
    results[7] = c_Vortisk_GetLastError(handle);
    return c_Vortisk_Destroy(handle);
}
