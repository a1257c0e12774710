#pragma once

// The IMU family, shared by the files of its exports.

#include <optional>

#include "capi/family.h"
#include "lowlevel/tirrel_imu_lowlevel.h"
#include "zorv_aldrith/tirrel_imu.h"

namespace zorv::aldrith::capi {

using TirrelImuObject = lowlevel::LowLevelTirrelImu;

struct TirrelImuTraits {
    using Object = TirrelImuObject;
    static constexpr std::optional<DestroyAllFamily> kDestroyAll = DestroyAllFamily::Imus;
    static int32_t Describe(void* handle, char* buffer, int32_t capacity, size_t* length) {
        return c_TirrelIMU_GetDescription(handle, buffer, capacity, length);
    }
};

inline Family<TirrelImuTraits>& TirrelImus() { return Family<TirrelImuTraits>::Instance(); }

// A member whose result is the device's answer, not a failure of the call: it logs an unknown
// handle only (and, as every member, an escaped exception).
template <typename Op, typename... Pointers>
ErrorCode CallLoggingUnknownHandleOnly(void* handle, const char* label, Op&& op, const Pointers*... required) {
    bool registered = false;
    const ErrorCode code = TirrelImus().With(
        handle, label,
        [&](TirrelImuObject& imu) {
            registered = true;
            return op(imu);
        },
        required...);
    if (!registered && code != kUnexpectedException) TirrelImus().Log(handle, label, code);
    return code;
}

}  // namespace zorv::aldrith::capi
