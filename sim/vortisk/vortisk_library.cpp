// Simulation library of the magnetic encoder (IDs 0x0504xxxx).

#include "protocol/sim_library_api.h"
#include "sim/core/sim_library.h"
#include "sim/core/vortisk_device.h"
#include "sim/sim_test_hooks.h"

namespace zorv::aldrith::sim {
namespace {

SimLibrary& ThisLibrary() {
    // One instance serves both exported functions, whichever is called first. It lives on the heap
    // and is never deleted, so pointers into it hold through process exit.
    static SimLibrary* const library =
        new SimLibrary(SimFamilyOf(protocol::DeviceFamilyId::kVortisk, &MakeVortiskDevice));
    return *library;
}

}  // namespace
}  // namespace zorv::aldrith::sim

extern "C" int SIMULATION_Vortisk_InitLibrary(const zorv::aldrith::protocol::_SimLibInterface_t& lib,
                                              zorv::aldrith::protocol::_SimApiInterface_t& api) {
    return zorv::aldrith::sim::BindLibrary(zorv::aldrith::sim::ThisLibrary(), lib, api);
}

extern "C" zorv::aldrith::sim::TestHooks* ZorvSimVortisk_TestHooks() {
    // Hooks set through this pointer act on the same library object that the init function binds.
    return &zorv::aldrith::sim::ThisLibrary().Hooks();
}
