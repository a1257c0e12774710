/*
 * Carries the exported simulation calls to the engine. Each free Sim function takes the platform
 * from one accessor, as a base-class reference, and its virtual call lands in the override that
 * passes the arguments on to the engine singleton. No state is kept here and results come back
 * unchanged, so locking and device lookup are left to the engine.
 */
#include "platform/sim/sim_platform.h"

#include "platform/can/can_bus_dispatcher.h"
#include "platform/error_table.h"
#include "platform/sim/sim_engine.h"

namespace zorv::aldrith::platform {

// The defaults leave their arguments unnamed and untouched; in SimGetPhysicsValue the caller's
// value therefore keeps what it held before.
int BaseSimPlatform::SimCreate(DeviceType, int) { return error::kNotImplemented; }
int BaseSimPlatform::SimDestroy(DeviceType, int) { return error::kNotImplemented; }
int BaseSimPlatform::SimDestroyAll() { return error::kNotImplemented; }
int BaseSimPlatform::SimSetPhysicsInput(DeviceType, int, const std::string&, double) { return error::kNotImplemented; }
int BaseSimPlatform::SimGetPhysicsValue(DeviceType, int, const std::string&, double&) { return error::kNotImplemented; }
int BaseSimPlatform::SimGetLastError(DeviceType, int) { return error::kNotImplemented; }

Platform_sim& Platform_sim::Instance() {
    // Initialising a local static is thread-safe, so racing first callers get one object. It is
    // never deleted, which keeps it usable by code that runs during static destruction.
    static Platform_sim* const instance = new Platform_sim();
    return *instance;
}

int Platform_sim::SimCreate(DeviceType type, int deviceNumber) {
    return SimEngine::Instance().Create(type, deviceNumber);
}

int Platform_sim::SimDestroy(DeviceType type, int deviceNumber) {
    return SimEngine::Instance().Destroy(type, deviceNumber);
}

int Platform_sim::SimDestroyAll() { return SimEngine::Instance().DestroyAll(); }

int Platform_sim::SimSetPhysicsInput(DeviceType type, int deviceNumber, const std::string& name, double value) {
    return SimEngine::Instance().SetPhysicsInput(type, deviceNumber, name, value);
}

// The reference runs from the exported function to the engine without a copy in between, so
// whatever the engine stores lands in the caller's variable.
int Platform_sim::SimGetPhysicsValue(DeviceType type, int deviceNumber, const std::string& name, double& value) {
    return SimEngine::Instance().GetPhysicsValue(type, deviceNumber, name, value);
}

int Platform_sim::SimGetLastError(DeviceType type, int deviceNumber) {
    return SimEngine::Instance().GetLastError(type, deviceNumber);
}

namespace {

// The single place that picks the platform; returning another BaseSimPlatform here would redirect
// all the exported Sim functions below.
BaseSimPlatform& Platform() { return Platform_sim::Instance(); }

}  // namespace

int SimCreate(DeviceType type, int deviceNumber) { return Platform().SimCreate(type, deviceNumber); }
int SimDestroy(DeviceType type, int deviceNumber) { return Platform().SimDestroy(type, deviceNumber); }
int SimDestroyAll() { return Platform().SimDestroyAll(); }
int SimSetPhysicsInput(DeviceType type, int deviceNumber, const std::string& name, double value) {
    return Platform().SimSetPhysicsInput(type, deviceNumber, name, value);
}
int SimGetPhysicsValue(DeviceType type, int deviceNumber, const std::string& name, double& value) {
    return Platform().SimGetPhysicsValue(type, deviceNumber, name, value);
}
int SimGetLastError(DeviceType type, int deviceNumber) { return Platform().SimGetLastError(type, deviceNumber); }

int StartPlatform() { return error::kOk; }

// Dispose's outcome is not reported: the result is kOk once it returns.
int DisposePlatform() {
    can::CANbusDispatcher::Instance().Dispose();
    return error::kOk;
}

}  // namespace zorv::aldrith::platform
