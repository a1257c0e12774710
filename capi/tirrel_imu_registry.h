#pragma once

// The IMU family's one handle registry, shared by the files of its exports.

#include "capi/handle_registry.h"
#include "lowlevel/tirrel_imu_lowlevel.h"

namespace zorv::aldrith::capi {

using TirrelImuObject = lowlevel::LowLevelTirrelImu;

// Created on first use, never freed; names devices through c_TirrelIMU_GetDescription. Registers the
// family's destroy-all with the library stop.
HandleRegistry<TirrelImuObject>& TirrelImus();

// A member that logs nothing but an unknown handle: op's code is the answer, not a failure.
template <typename Op>
ErrorCode CallLoggingUnknownHandleOnly(void* handle, const char* label, Op&& op) {
    bool registered = false;
    const ErrorCode code = TirrelImus().With(handle, [&](TirrelImuObject& imu) {
        registered = true;
        return op(imu);
    });
    if (!registered) TirrelImus().Log(handle, label, code);
    return code;
}

}  // namespace zorv::aldrith::capi
