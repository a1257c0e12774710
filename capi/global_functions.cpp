// The library-wide exports: each forwards to the platform runtime. None logs.

#include "capi/call_without_throw.h"
#include "capi/handle_registry.h"
#include "platform/can/can_comm.h"
#include "platform/can/network_state_manager.h"
#include "platform/sim/sim_platform.h"
#include "platform/unmanaged.h"
#include "zorv_aldrith/global.h"

using zorv::aldrith::capi::CallWithoutThrow;
using zorv::aldrith::capi::kUnexpectedException;
using zorv::aldrith::platform::Unmanaged;
using zorv::aldrith::platform::can::NetworkStateManager;

extern "C" {

// Returns nothing, so a caller can't learn from this call whether the runtime threw.
ZA_API void c_FeedEnable(int32_t timeoutMs) {
    CallWithoutThrow([&] { Unmanaged::FeedEnable(timeoutMs); });
}

// An exception yields false, which looks the same to the caller as a real "not enabled" answer.
ZA_API bool c_GetEnableState(void) {
    return CallWithoutThrow(false, [] { return Unmanaged::GetEnableState(); });
}

ZA_API void c_SetTransmitEnable(bool enable) {
    CallWithoutThrow([&] { Unmanaged::SetTransmitEnable(enable); });
}

ZA_API bool c_GetTransmitEnable(void) {
    return CallWithoutThrow(false, [] { return Unmanaged::GetTransmitEnable(); });
}

// Runs outside CallWithoutThrow, so GetAldrithVersion must not let an exception out.
ZA_API int32_t c_GetAldrithVersion(void) { return Unmanaged::GetAldrithVersion(); }

ZA_API void* c_LoadAldrith(void) {
    // The explicit void* is needed: the type deduced from nullptr alone would be std::nullptr_t,
    // not a pointer that can carry the result.
    return CallWithoutThrow<void*>(nullptr, [] { return Unmanaged::LoadAldrith(); });
}

ZA_API int32_t c_StartAll(void) {
    return CallWithoutThrow(kUnexpectedException, [] { return zorv::aldrith::platform::StartPlatform(); });
}

ZA_API int32_t c_RegisterCANbus(const char* canbus) {
    return CallWithoutThrow(kUnexpectedException, [&] { return zorv::aldrith::platform::can::RegisterCANbus(canbus); });
}

ZA_API int32_t c_Autocache_SetAutocacheLevel(int32_t level) {
    // GetInstance runs inside the lambda too, so a throw while the manager is being obtained also
    // becomes kUnexpectedException (-10). Otherwise the answer is 0, whatever the level.
    return CallWithoutThrow(kUnexpectedException, [&] {
        NetworkStateManager::GetInstance().SetAutocacheLevel(level);
        return 0;
    });
}

// Example: a value of -1 reaches the runtime as 18446744073709551615. The op goes through
// unchanged.
ZA_API int32_t c_IoControl(int32_t op, int64_t value) {
    // Compared unsigned, so every negative value is above the limit.
    return Unmanaged::IoControl(op, static_cast<uint64_t>(value));
}

}  // extern "C"
