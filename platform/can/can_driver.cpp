/*
 * Forwards the bus manager's driver calls to the simulation engine and returns the engine's
 * results unchanged, holding no state of its own.
 */
#include "platform/can/can_driver.h"

#include "platform/sim/sim_engine.h"

namespace zorv::aldrith::platform::can {

CANDriver& CANDriver::Instance() {
    // Never deleted, so calls made while the process is exiting still find a live driver.
    static CANDriver* const instance = new CANDriver();
    return *instance;
}

void CANDriver::GetStatus(float&, uint32_t&, uint32_t&, uint32_t&, uint32_t&, int&, const std::string*) {}

int CANDriver::SendFrame(uint32_t arbId, const uint8_t* data, uint8_t len, const std::string*) {
    return SimEngine::Instance().SendToLibraries(arbId, data, len);
}

uint32_t CANDriver::GetRxCapacity() { return SimEngine::kDeviceToRobotCapacity; }

int CANDriver::ReadFrames(_canframe_t* out, uint32_t capacity, uint32_t* count, const std::string*) {
    return SimEngine::Instance().ReadF2R(out, capacity, count);
}

}  // namespace zorv::aldrith::platform::can
