// Simulation library of the IMU (IDs 0x1504xxxx; the engine maps an IMU behind a motor controller onto them).
// The engine binds it for the IMU on the bus and for the IMU behind a controller; both kinds of one
// number reach the same simulated IMU.

#include "protocol/sim_library_api.h"
#include "sim/core/sim_library.h"
#include "sim/core/tirrel_imu_device.h"
#include "sim/sim_test_hooks.h"

namespace zorv::aldrith::sim {
namespace {

SimLibrary& ThisLibrary() {
    static SimLibrary* const library =
        new SimLibrary(SimFamilyOf(protocol::DeviceFamilyId::kTirrelImu, &MakeTirrelImuDevice));
    return *library;
}

}  // namespace
}  // namespace zorv::aldrith::sim

extern "C" int SIMULATION_TirrelIMU_InitLibrary(const zorv::aldrith::protocol::_SimLibInterface_t& lib,
                                                zorv::aldrith::protocol::_SimApiInterface_t& api) {
    return zorv::aldrith::sim::BindLibrary(zorv::aldrith::sim::ThisLibrary(), lib, api);
}

extern "C" zorv::aldrith::sim::TestHooks* ZorvSimTirrelIMU_TestHooks() {
    return &zorv::aldrith::sim::ThisLibrary().Hooks();
}
