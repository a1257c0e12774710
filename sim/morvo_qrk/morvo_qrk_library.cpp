// Simulation library of the brushed motor controller with sensor inputs (IDs 0x0204xxxx).

#include "protocol/sim_library_api.h"
#include "sim/core/motor_controller_device.h"
#include "sim/core/sim_library.h"
#include "sim/sim_test_hooks.h"

namespace zorv::aldrith::sim {
namespace {

SimLibrary& ThisLibrary() {
    // Built on the first call, which C++ makes thread-safe, and never deleted, so no destructor
    // runs at process exit while a caller may still hold its hooks.
    static SimLibrary* const library =
        new SimLibrary(SimFamilyOf(protocol::DeviceFamilyId::kMorvoQrk, &MakeMorvoQrkDevice));
    return *library;
}

}  // namespace
}  // namespace zorv::aldrith::sim

extern "C" int SIMULATION_Morvo_InitLibrary(const zorv::aldrith::protocol::_SimLibInterface_t& lib,
                                            zorv::aldrith::protocol::_SimApiInterface_t& api) {
    return zorv::aldrith::sim::BindLibrary(zorv::aldrith::sim::ThisLibrary(), lib, api);
}

extern "C" zorv::aldrith::sim::TestHooks* ZorvSimMorvoQRK_TestHooks() {
    // Reaches the same instance that the init function binds, creating it if this call comes
    // first.
    return &zorv::aldrith::sim::ThisLibrary().Hooks();
}
