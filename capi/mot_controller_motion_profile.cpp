// Motor-controller motion profile.

#include "capi/mot_controller_registry.h"
#include "zorv_aldrith/mot_controller.h"

using zorv::aldrith::capi::MotControllers;
using Mc = zorv::aldrith::capi::MotControllerObject;

extern "C" {

// The first point and status forms were never implemented; the handle is still checked under its
// device mutex, so an unknown handle answers -601 as everywhere else.
ZA_API int32_t c_MotController_PushMotionProfileTrajectory(void* handle, int32_t, bool, bool) {
    return MotControllers().Call(handle, "PushMotionProfileTrajectory",
                                 [](Mc&) { return zorv::aldrith::error::kNotImplemented; });
}

ZA_API int32_t c_MotController_GetMotionProfileStatus(void* handle, size_t*, size_t*, int32_t*, bool*, bool*, bool*,
                                                      bool*, int32_t*, int32_t*) {
    return MotControllers().Call(handle, "GetMotionProfileStatus",
                                 [](Mc&) { return zorv::aldrith::error::kNotImplemented; });
}

}  // extern "C"
