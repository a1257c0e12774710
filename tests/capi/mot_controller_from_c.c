/* A robot program written in C: the public header must compile as plain C. */

#include "zorv_aldrith/mot_controller.h"

#include "capi/mot_controller_from_c.h"

int32_t MotControllerFromC_UnknownHandle(void) {
    int32_t mode = 5;
    bool inverted = true;
    /* The presets 5 and true are not zero values, so a call that cleared its output on failure
       would turn the result into 0. */
    const int32_t modeResult = c_MotController_GetAppliedControlMode(NULL, &mode);
    const int32_t invertedResult = c_MotController_GetInverted(NULL, &inverted);
    return (modeResult == -601 && invertedResult == -601 && mode == 5 && inverted) ? 1 : 0;
}

int32_t MotControllerFromC_DeviceNumber(int32_t deviceNumber) {
    void* handle = c_MotController_Create2(deviceNumber, "Morvo QRK", "");
    int32_t number = -1;
    if (handle == NULL) return -1;
    if (c_MotController_GetDeviceNumber(handle, &number) != 0) number = -1;
    /* A failed destroy discards a number that was read correctly, so the caller sees -1 for it
       too. */
    if (c_MotController_Destroy(handle) != 0) number = -1;
    return number;
}
