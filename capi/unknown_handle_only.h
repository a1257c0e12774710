#pragma once

// Members whose result is the device's answer rather than a failure of the call (the last error
// and its siblings): they log an unknown handle only, and, as every member, an escaped exception.

#include "capi/family.h"

namespace zorv::aldrith::capi {

template <typename Traits, typename Op, typename... Pointers>
ErrorCode CallLoggingUnknownHandleOnly(Family<Traits>& family, void* handle, const char* label, Op&& op,
                                       const Pointers*... required) noexcept {
    bool registered = false;
    const ErrorCode code = family.With(
        handle, label,
        [&](typename Traits::Object& device) {
            registered = true;
            return op(device);
        },
        required...);
    if (!registered && code != kUnexpectedException) family.Log(handle, label, code);
    return code;
}

}  // namespace zorv::aldrith::capi
