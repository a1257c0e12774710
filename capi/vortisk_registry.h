#pragma once

// The encoder family, shared by the files of its exports.

#include <optional>

#include "capi/family.h"
#include "lowlevel/vortisk_lowlevel.h"
#include "zorv_aldrith/vortisk.h"

namespace zorv::aldrith::capi {

using VortiskObject = sensors::lowlevel::Vortisk_LowLevel;

// The library stop (c_DestroyAll) leaves encoders alone: their handles stay valid across it.
struct VortiskTraits {
    using Object = VortiskObject;
    static constexpr std::optional<DestroyAllFamily> kDestroyAll = std::nullopt;
    static int32_t Describe(void* handle, char* buffer, int32_t capacity, size_t* length) {
        return c_Vortisk_GetDescription(handle, buffer, capacity, length);
    }
};

inline Family<VortiskTraits>& Encoders() { return Family<VortiskTraits>::Instance(); }

}  // namespace zorv::aldrith::capi
