/*
 * Connects a table of plain function pointers to one SimLibrary object. The functions take no
 * object argument, so its address is kept in g_library and each call is forwarded through Bound.
 * BindLibrary has to run before any of them is called.
 */
#include <atomic>

#include "sim/core/sim_library.h"

namespace zorv::aldrith::sim {
namespace {

// The library of this module. Every simulation library links its own copy of the core with hidden
// symbols, so this pointer is per library.
std::atomic<SimLibrary*> g_library{nullptr};

// Needs a library already stored by BindLibrary. The acquire load pairs with the release store
// there, so a calling thread also sees what was written to the library before that store.
SimLibrary& Bound() { return *g_library.load(std::memory_order_acquire); }

int Create(int deviceNumber, uint64_t* handle) { return Bound().Create(deviceNumber, handle); }
int Init(uint64_t handle) { return Bound().Init(handle); }
void Update(uint64_t handle, int elapsedMs) { Bound().Update(handle, elapsedMs); }
int SetPhysicsInput(uint64_t handle, const std::string& name, double value) {
    return Bound().SetPhysicsInput(handle, name, value);
}
int GetPhysicsValue(uint64_t handle, const std::string& name, double& value) {
    return Bound().GetPhysicsValue(handle, name, value);
}
int GetLastError() { return Bound().GetLastError(); }
int OnFrameFromRobot(uint32_t arbId, uint8_t len, const uint8_t* data) {
    return Bound().OnFrameFromRobot(arbId, len, data);
}
void DeliverFrame(uint32_t arbId, uint8_t len, const uint8_t* data, uint32_t deviceNumber) {
    Bound().DeliverFrame(arbId, len, data, deviceNumber);
}
int GetSubscribedIds(uint64_t handle, std::vector<uint32_t>& ids) { return Bound().GetSubscribedIds(handle, ids); }

}  // namespace

int BindLibrary(SimLibrary& library, const protocol::_SimLibInterface_t& lib, protocol::_SimApiInterface_t& api) {
    // Stored before Bind, so a call that comes in while Bind runs already finds the library.
    g_library.store(&library, std::memory_order_release);
    library.Bind(lib);
    // The entries are matched by position, so their order must follow the fields of the interface
    // struct.
    api = protocol::_SimApiInterface_t{&Create,          &Init,         &Update,           &SetPhysicsInput,
                                       &GetPhysicsValue, &GetLastError, &OnFrameFromRobot, &DeliverFrame,
                                       &GetSubscribedIds};
    return 0;
}

}  // namespace zorv::aldrith::sim
