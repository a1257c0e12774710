// The simulation exports: each passes its arguments to the platform function of the same name.
// None logs.

#include <string>

#include "capi/call_without_throw.h"
#include "capi/handle_registry.h"
#include "platform/can/network_state_manager.h"
#include "platform/error_table.h"
#include "platform/sim/sim_platform.h"
#include "zorv_aldrith/sim.h"

namespace platform = zorv::aldrith::platform;
namespace error = zorv::aldrith::error;
using zorv::aldrith::capi::CallWithoutThrow;
using zorv::aldrith::capi::kUnexpectedException;

namespace {

platform::DeviceType Kind(int32_t type) { return static_cast<platform::DeviceType>(type); }

// The public kinds pass through unchanged, so they are the platform's kinds value for value.
static_assert(ZA_SIM_MORVO_QRK == static_cast<int>(platform::DeviceType::MorvoQRK) &&
                  ZA_SIM_PELLAN_TVK == static_cast<int>(platform::DeviceType::PellanTVK) &&
                  ZA_SIM_TIRREL_IMU == static_cast<int>(platform::DeviceType::TirrelIMU) &&
                  ZA_SIM_TIRREL_IMU_THROUGH_MOT_CONTROLLER ==
                      static_cast<int>(platform::DeviceType::TirrelIMUThroughMotController) &&
                  ZA_SIM_MORVO_ZD == static_cast<int>(platform::DeviceType::MorvoZD) &&
                  ZA_SIM_VORTISK == static_cast<int>(platform::DeviceType::Vortisk),
              "the public simulated kinds are the families table's");

}  // namespace

extern "C" {

ZA_API int32_t c_SimCreate(int32_t type, int32_t deviceNumber) {
    return CallWithoutThrow(kUnexpectedException, [&] {
        // A simulated device needs the library running: its enable frame and its control frames.
        platform::can::NetworkStateManager::GetInstance();
        return platform::SimCreate(Kind(type), deviceNumber);
    });
}

ZA_API int32_t c_SimDestroy(int32_t type, int32_t deviceNumber) {
    return CallWithoutThrow(kUnexpectedException, [&] { return platform::SimDestroy(Kind(type), deviceNumber); });
}

ZA_API int32_t c_SimDestroyAll(void) {
    return CallWithoutThrow(kUnexpectedException, [] { return platform::SimDestroyAll(); });
}

ZA_API int32_t c_SimSetPhysicsInput(int32_t type, int32_t deviceNumber, const std::string& name, double value) {
    return CallWithoutThrow(kUnexpectedException,
                            [&] { return platform::SimSetPhysicsInput(Kind(type), deviceNumber, name, value); });
}

ZA_API int32_t c_SimGetPhysicsValue(int32_t type, int32_t deviceNumber, const std::string& name, double& value) {
    return CallWithoutThrow(kUnexpectedException,
                            [&] { return platform::SimGetPhysicsValue(Kind(type), deviceNumber, name, value); });
}

ZA_API int32_t c_SimGetLastError(int32_t type, int32_t deviceNumber) {
    return CallWithoutThrow(kUnexpectedException, [&] { return platform::SimGetLastError(Kind(type), deviceNumber); });
}

}  // extern "C"
