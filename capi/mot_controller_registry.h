#pragma once

// The motor-controller family, shared by the files of its exports.

#include <optional>

#include "capi/family.h"
#include "lowlevel/mot_controller_with_buffer.h"
#include "zorv_aldrith/mot_controller.h"

namespace zorv::aldrith::capi {

// The device object behind every motor-controller handle: every one carries the buffered motion
// profile, whose streaming thread serialises on the handle's device lock.
using MotControllerObject = motorcontrol::lowlevel::MotControllerWithBuffer_LowLevel;

struct MotControllerTraits {
    using Object = MotControllerObject;
    static constexpr std::optional<DestroyAllFamily> kDestroyAll = DestroyAllFamily::MotorControllers;
    static int32_t Describe(void* handle, char* buffer, int32_t capacity, size_t* length) {
        return c_MotController_GetDescription(handle, buffer, capacity, length);
    }
};

inline Family<MotControllerTraits>& MotControllers() { return Family<MotControllerTraits>::Instance(); }

}  // namespace zorv::aldrith::capi
