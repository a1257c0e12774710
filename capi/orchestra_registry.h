#pragma once

// The orchestra family, shared by its exports and the tests that look at a player behind a handle.

#include <optional>

#include "capi/family.h"
#include "lowlevel/orchestra_lowlevel.h"
#include "zorv_aldrith/orchestra.h"

namespace zorv::aldrith::capi {

using OrchestraObject = music::Orchestra_LowLevel;

// Orchestras stay registered across the library stop: no destroy-all slot.
struct OrchestraTraits {
    using Object = OrchestraObject;
    static constexpr std::optional<DestroyAllFamily> kDestroyAll = std::nullopt;
    static int32_t Describe(void* handle, char* buffer, int32_t capacity, size_t* length) {
        return c_Orchestra_GetDescription(handle, buffer, capacity, length);
    }
};

inline Family<OrchestraTraits>& Orchestras() { return Family<OrchestraTraits>::Instance(); }

}  // namespace zorv::aldrith::capi
