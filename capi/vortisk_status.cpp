// Encoder status: values decoded from the encoder's status frames and its fault words. Each getter
// writes its outputs for a registered handle, also when no frame arrived, and returns the receive code.

#include "capi/vortisk_registry.h"
#include "zorv_aldrith/vortisk.h"

namespace {

using zorv::aldrith::ErrorCode;
using zorv::aldrith::capi::Encoders;
using zorv::aldrith::sensors::lowlevel::VortiskFaultFlags;
using Encoder = zorv::aldrith::capi::VortiskObject;

// Where each of the five flags goes in the word: flags 0-3 in bits 0-3, flag 4 in bit 7.
constexpr int kFaultBitOf[] = {0, 1, 2, 3, 7};

int32_t PackFaults(const VortiskFaultFlags& flags) {
    uint32_t word = 0;
    for (size_t i = 0; i < flags.size(); ++i) {
        if (flags[i]) word |= uint32_t{1} << kFaultBitOf[i];
    }
    return static_cast<int32_t>(word);
}

// The word is written for a registered handle whatever the receive code.
template <typename Read>
int32_t GetFaultWord(void* handle, const char* label, int32_t* faultBits, Read&& read) {
    return Encoders().Call(
        handle, label,
        [&](Encoder& e) {
            VortiskFaultFlags flags{};
            const ErrorCode code = read(e, flags);
            *faultBits = PackFaults(flags);
            return code;
        },
        faultBits);
}

}  // namespace

extern "C" {

ZA_API int32_t c_Vortisk_GetBusVoltage(void* handle, double* volts) {
    return Encoders().Call(
        handle, "GetBusVoltage", [&](Encoder& e) { return e.GetBusVoltage(volts); }, volts);
}

ZA_API int32_t c_Vortisk_GetMagnetFieldStrength(void* handle, int32_t* strength) {
    return Encoders().Call(
        handle, "GetMagnetHealth", [&](Encoder& e) { return e.GetMagnetFieldStrength(strength); }, strength);
}

ZA_API int32_t c_Vortisk_GetPosition(void* handle, double* position) {
    return Encoders().Call(
        handle, "GetPosition", [&](Encoder& e) { return e.GetPosition(position); }, position);
}

ZA_API int32_t c_Vortisk_GetVelocity(void* handle, double* velocity) {
    return Encoders().Call(
        handle, "GetVelocity", [&](Encoder& e) { return e.GetVelocity(velocity); }, velocity);
}

ZA_API int32_t c_Vortisk_GetAbsolutePosition(void* handle, double* position) {
    return Encoders().Call(
        handle, "GetAbsolutePosition", [&](Encoder& e) { return e.GetAbsolutePosition(position); }, position);
}

ZA_API int32_t c_Vortisk_GetFaults(void* handle, int32_t* faultBits) {
    return GetFaultWord(handle, "GetFaults", faultBits,
                        [](Encoder& e, VortiskFaultFlags& flags) { return e.GetFaults(flags); });
}

ZA_API int32_t c_Vortisk_GetStickyFaults(void* handle, int32_t* faultBits) {
    return GetFaultWord(handle, "GetStickyFaults", faultBits,
                        [](Encoder& e, VortiskFaultFlags& flags) { return e.GetStickyFaults(flags); });
}

ZA_API int32_t c_Vortisk_ClearStickyFaults(void* handle, int32_t timeoutMs) {
    return Encoders().Call(handle, "ClearStickyFaults", [&](Encoder& e) { return e.ClearStickyFaults(timeoutMs); });
}

ZA_API int32_t c_Vortisk_SetPosition(void* handle, int32_t timeoutMs, double newPosition) {
    return Encoders().Call(handle, "SetPosition", [&](Encoder& e) { return e.SetPosition(timeoutMs, newPosition); });
}

ZA_API int32_t c_Vortisk_SetPositionToAbsolute(void* handle, int32_t timeoutMs) {
    return Encoders().Call(handle, "SetPositionToAbsolute",
                           [&](Encoder& e) { return e.SetPositionToAbsolute(timeoutMs); });
}

}  // extern "C"
