// The orchestra family: each export is one Family call naming its label.

#include <memory>

#include "capi/orchestra_registry.h"
#include "zorv_aldrith/mot_controller.h"
#include "zorv_aldrith/orchestra.h"

namespace zorv::aldrith::capi {
namespace {

// The player drives its instruments through the motor-controller C functions: a handle that is no
// (longer a) motor controller answers -601 there, and the player carries on.
constexpr music::InstrumentPort kMotControllerInstruments{c_MotController_Set_4, c_MotController_GetAppliedControlMode};

}  // namespace
}  // namespace zorv::aldrith::capi

using zorv::aldrith::capi::Orchestras;
using Object = zorv::aldrith::capi::OrchestraObject;

extern "C" {

// The lambda makes the player and gives it up as a unique_ptr, so ownership passes to the family
// and the caller holds only an opaque handle. The device lock is offered but left unused.
ZA_API void* c_Orchestra_Create0(void) {
    return Orchestras().Create("Create0", [](zorv::aldrith::capi::DeviceLock&) {
        return std::make_unique<Object>(zorv::aldrith::capi::kMotControllerInstruments);
    });
}

// Orchestras have no destroy-all slot, so a player is not ended with the library stop; the owner
// of the handle has to call this.
ZA_API int32_t c_Orchestra_Destroy(void* h) { return Orchestras().Destroy(h); }

// The family traits' Describe comes back through this export, so a change here also changes the
// description the family gets.
ZA_API int32_t c_Orchestra_GetDescription(void* h, char* buffer, int32_t capacity, size_t* length) {
    return Orchestras().GetDescription(h, buffer, capacity, length,
                                       [](Object& o, char* out, int32_t cap, size_t* n) {
                                           // The player counts in int32_t while the export reports
                                           // a size_t. Starting from 0 gives a length of 0 if the
                                           // player leaves the count alone; the count must not be
                                           // negative, since the cast would turn -1 into a huge
                                           // length.
                                           int32_t written = 0;
                                           o.GetDescription(out, cap, &written);
                                           *n = static_cast<size_t>(written);
                                       });
}

// The path is an input, yet it follows the lambda in Call just as output pointers do.
ZA_API int32_t c_Orchestra_LoadMusic(void* h, const char* path) {
    return Orchestras().Call(h, "LoadMusic", [&](Object& o) { return o.LoadMusic(path); }, path);
}

ZA_API int32_t c_Orchestra_Play(void* h) { return Orchestras().Call(h, "Play", [](Object& o) { return o.Play(); }); }

ZA_API int32_t c_Orchestra_Stop(void* h) { return Orchestras().Call(h, "Stop", [](Object& o) { return o.Stop(); }); }

ZA_API int32_t c_Orchestra_Pause(void* h) { return Orchestras().Call(h, "Pause", [](Object& o) { return o.Pause(); }); }

ZA_API int32_t c_Orchestra_IsPlaying(void* h, bool* playing) {
    return Orchestras().Call(h, "IsPlaying", [&](Object& o) { return o.IsPlaying(playing); }, playing);
}

ZA_API int32_t c_Orchestra_GetCurrentTime(void* h, int32_t* timeMs) {
    return Orchestras().Call(h, "CurrentTime", [&](Object& o) { return o.GetCurrentTime(timeMs); }, timeMs);
}

ZA_API int32_t c_Orchestra_ClearInstruments(void* h) {
    return Orchestras().Call(h, "Clear Instruments", [](Object& o) { return o.ClearInstruments(); });
}

// The motor controller's handle is passed on as an opaque pointer and is not looked up here. A
// wrong or destroyed one shows when the player uses the instrument port.
ZA_API int32_t c_Orchestra_AddInstrument(void* h, void* motorControllerHandle) {
    return Orchestras().Call(h, "Add Instrument", [&](Object& o) { return o.AddInstrument(motorControllerHandle); });
}

}  // extern "C"
