#pragma once

// The contract between the simulation engine (platform/) and the per-device simulation libraries
// (sim/): both sides include it, so it lives in the bottom layer and carries only plain types and the
// init-function declarations.

#include <cstdint>
#include <string>
#include <vector>

// Marks the few symbols a simulation library exports (its init function and its test hook).
#if defined(__GNUC__)
#define ZA_SIM_EXPORT __attribute__((visibility("default")))
#else
#define ZA_SIM_EXPORT
#endif

namespace zorv::aldrith::protocol {

// What the engine offers a library: its way back to the bus and a log sink.
struct _SimLibInterface_t {
    // A simulated device transmits a frame; returns 0. Callable from any thread, from inside every
    // library operation.
    int (*FrameFromDevice)(uint32_t arbId, uint32_t len, const uint8_t* data);
    // Print-style log sink; prints nothing and returns 0.
    int (*Log)(const char* format, ...);
};

// What a library's init function fills in. The engine calls these under one mutex, never two at a
// time. A handle is the library's opaque device handle; 0 means none.
struct _SimApiInterface_t {
    int (*Create)(int deviceNumber, uint64_t* handle);
    int (*Init)(uint64_t handle);
    void (*Update)(uint64_t handle, int elapsedMs);
    int (*SetPhysicsInput)(uint64_t handle, const std::string& name, double value);
    int (*GetPhysicsValue)(uint64_t handle, const std::string& name, double& value);
    int (*GetLastError)();
    int (*OnFrameFromRobot)(uint32_t arbId, uint8_t len, const uint8_t* data);
    void (*DeliverFrame)(uint32_t arbId, uint8_t len, const uint8_t* data, uint32_t deviceNumber);
    int (*GetSubscribedIds)(uint64_t handle, std::vector<uint32_t>& ids);
};

using SimLibraryInitFn = int (*)(const _SimLibInterface_t& lib, _SimApiInterface_t& api);

}  // namespace zorv::aldrith::protocol

// The init function of each simulation library: fills every operation of `api` and keeps `lib`.
extern "C" {
ZA_SIM_EXPORT int SIMULATION_Morvo_InitLibrary(const zorv::aldrith::protocol::_SimLibInterface_t& lib,
                                               zorv::aldrith::protocol::_SimApiInterface_t& api);
ZA_SIM_EXPORT int SIMULATION_PellanTVK_InitLibrary(const zorv::aldrith::protocol::_SimLibInterface_t& lib,
                                                   zorv::aldrith::protocol::_SimApiInterface_t& api);
ZA_SIM_EXPORT int SIMULATION_TirrelIMU_InitLibrary(const zorv::aldrith::protocol::_SimLibInterface_t& lib,
                                                   zorv::aldrith::protocol::_SimApiInterface_t& api);
ZA_SIM_EXPORT int SIMULATION_MorvoZD_InitLibrary(const zorv::aldrith::protocol::_SimLibInterface_t& lib,
                                                 zorv::aldrith::protocol::_SimApiInterface_t& api);
ZA_SIM_EXPORT int SIMULATION_Vortisk_InitLibrary(const zorv::aldrith::protocol::_SimLibInterface_t& lib,
                                                 zorv::aldrith::protocol::_SimApiInterface_t& api);
}
