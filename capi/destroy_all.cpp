// The stop of the library: the network state manager first (its worker, its bus table and the
// diagnostics server), then the devices of the registered families, then the platform.

#include "capi/destroy_all.h"

#include <array>
#include <atomic>

#include "capi/call_without_throw.h"
#include "capi/handle_registry.h"
#include "platform/can/network_state_manager.h"
#include "platform/sim/sim_platform.h"
#include "zorv_aldrith/global.h"

namespace zorv::aldrith::capi {
namespace {

// Constant-initialised and trivially destructible: usable from any static initialiser and at exit.
constinit std::array<std::atomic<FamilyDestroyAllFn>, kDestroyAllFamilyCount> g_familyDestroyAll{};

}  // namespace

void RegisterFamilyDestroyAll(DestroyAllFamily family, FamilyDestroyAllFn destroyAll) {
    g_familyDestroyAll.at(static_cast<size_t>(family)).store(destroyAll);
}

void DestroyAllFamilies() {
    for (auto& slot : g_familyDestroyAll) {
        if (const FamilyDestroyAllFn destroyAll = slot.load()) destroyAll();
    }
}

}  // namespace zorv::aldrith::capi

extern "C" {

ZA_API int32_t c_DestroyAll(void) {
    namespace za = zorv::aldrith;
    return za::capi::CallWithoutThrow(za::capi::kUnexpectedException, [] {
        za::platform::can::NetworkStateManager::GetInstance().Dispose();
        za::capi::DestroyAllFamilies();
        return za::platform::DisposePlatform();
    });
}

}  // extern "C"
