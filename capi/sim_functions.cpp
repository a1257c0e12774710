// The simulation exports: each passes its arguments to the platform function of the same name.
// None logs.

#include <string>

#include "capi/call_without_throw.h"
#include "capi/handle_registry.h"
#include "platform/can/network_state_manager.h"
#include "platform/error_table.h"
#include "platform/sim/sim_platform.h"
#include "protocol/device_families.h"
#include "zorv_aldrith/sim.h"

namespace platform = zorv::aldrith::platform;
namespace error = zorv::aldrith::error;
using zorv::aldrith::capi::CallWithoutThrow;
using zorv::aldrith::capi::kUnexpectedException;

namespace {

platform::DeviceType Kind(int32_t type) { return static_cast<platform::DeviceType>(type); }

// The public kinds pass through unchanged, so each is the platform's kind value for value, and they
// name every simulated kind of the families table.
struct PublicKind {
    int32_t value;
    platform::DeviceType kind;
};
constexpr PublicKind kPublicKinds[] = {
    {ZA_SIM_MORVO_QRK, platform::DeviceType::MorvoQRK},
    {ZA_SIM_PELLAN_TVK, platform::DeviceType::PellanTVK},
    {ZA_SIM_TIRREL_IMU, platform::DeviceType::TirrelIMU},
    {ZA_SIM_TIRREL_IMU_THROUGH_MOT_CONTROLLER, platform::DeviceType::TirrelIMUThroughMotController},
    {ZA_SIM_MORVO_ZD, platform::DeviceType::MorvoZD},
    {ZA_SIM_VORTISK, platform::DeviceType::Vortisk},
};
constexpr bool PublicKindsAreThePlatformKinds() {
    for (const PublicKind& k : kPublicKinds) {
        if (k.value != static_cast<int32_t>(k.kind)) return false;
    }
    return true;
}
static_assert(PublicKindsAreThePlatformKinds() &&
                  zorv::aldrith::protocol::NamesEverySimKindOnce(kPublicKinds,
                                                                 [](const PublicKind& k) { return k.value; }),
              "each simulated kind of the families table has its ZA_SIM_ constant, the platform's kind");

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
