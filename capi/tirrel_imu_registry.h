/*
 * Ties the low-level IMU object, its library-stop group and its description function into the one
 * Family that the IMU exports reach through TirrelImus().
 */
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
    // Puts IMUs in the library stop (c_DestroyAll), which encoders opt out of with std::nullopt.
    static constexpr std::optional<DestroyAllFamily> kDestroyAll = DestroyAllFamily::Imus;
    static int32_t Describe(void* handle, char* buffer, int32_t capacity, size_t* length) {
        return c_TirrelIMU_GetDescription(handle, buffer, capacity, length);
    }
};

inline Family<TirrelImuTraits>& TirrelImus() { return Family<TirrelImuTraits>::Instance(); }

}  // namespace zorv::aldrith::capi
