#pragma once

// The simulated device behind a device object of one of the simulated families. It needs the
// library running (the enable frame and the control frames), so the network state manager is
// started first.

#include "platform/can/network_state_manager.h"
#include "platform/sim/sim_platform.h"

namespace zorv::aldrith::lowlevel {

inline void CreateSimulatedCounterpart(platform::DeviceType type, int deviceNumber) {
    platform::can::NetworkStateManager::GetInstance();
    platform::SimCreate(type, deviceNumber);
}

}  // namespace zorv::aldrith::lowlevel
