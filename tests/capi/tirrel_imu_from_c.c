/* The IMU's public header used from plain C: every getter shape once, against a handle. */

#include "tirrel_imu_from_c.h"

#include "zorv_aldrith/tirrel_imu.h"

int32_t TirrelImuReadPoseFromC(void* handle, double ypr[3], double wxyz[4], int16_t magnetometer[3]) {
    int32_t state = 0, mode = 0, calError = 0, bootCal = 0, upTime = 0, noMotion = 0, tempComp = 0, lastError = 0;
    double tempC = 0;
    int32_t code = c_TirrelIMU_GetYawPitchRoll(handle, ypr);
    if (code == 0) code = c_TirrelIMU_Get6dQuaternion(handle, wxyz);
    if (code == 0) code = c_TirrelIMU_GetRawMagnetometer(handle, magnetometer);
    if (code == 0) {
        code = c_TirrelIMU_GetGeneralStatus(handle, &state, &mode, &calError, &bootCal, &tempC, &upTime, &noMotion,
                                            &tempComp, &lastError);
    }
    return code;
}
