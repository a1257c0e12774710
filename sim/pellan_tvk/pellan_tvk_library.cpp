// Simulation library of the second motor-controller model (IDs 0x0104xxxx).

#include "protocol/sim_library_api.h"
#include "sim/core/motor_controller_device.h"
#include "sim/core/sim_library.h"
#include "sim/sim_test_hooks.h"

namespace zorv::aldrith::sim {
namespace {

SimLibrary& ThisLibrary() {
    // A function-local static starts on first use, so the order in which global objects are
    // initialized does not matter. The object is never deleted and stays valid until the process
    // ends.
    static SimLibrary* const library =
        new SimLibrary(SimFamilyOf(protocol::DeviceFamilyId::kPellanTvk, &MakePellanTvkDevice));
    return *library;
}

}  // namespace
}  // namespace zorv::aldrith::sim

extern "C" int SIMULATION_PellanTVK_InitLibrary(const zorv::aldrith::protocol::_SimLibInterface_t& lib,
                                                zorv::aldrith::protocol::_SimApiInterface_t& api) {
    return zorv::aldrith::sim::BindLibrary(zorv::aldrith::sim::ThisLibrary(), lib, api);
}

extern "C" zorv::aldrith::sim::TestHooks* ZorvSimPellanTVK_TestHooks() {
    // The pointer refers into the one library object, so callers must not delete it.
    return &zorv::aldrith::sim::ThisLibrary().Hooks();
}
