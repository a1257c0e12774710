#pragma once

// The LED-controller family, shared by the files of its exports. c_DestroyAll does not reach it.

#include <optional>

#include "capi/family.h"
#include "lowlevel/lumetta_lowlevel.h"
#include "zorv_aldrith/lumetta.h"

namespace zorv::aldrith::capi {

struct LumettaTraits {
    using Object = lowlevel::Lumetta_LowLevel;
    static constexpr std::optional<DestroyAllFamily> kDestroyAll = std::nullopt;
    static int32_t Describe(void* handle, char* buffer, int32_t capacity, size_t* length) {
        return c_Lumetta_GetDescription(handle, buffer, capacity, length);
    }
};

inline Family<LumettaTraits>& Lumettas() { return Family<LumettaTraits>::Instance(); }

}  // namespace zorv::aldrith::capi
