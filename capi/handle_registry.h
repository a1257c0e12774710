#pragma once

// The result code of a C call whose device code threw: no exception crosses the C boundary.
// Shared by the C families (capi/family.h) and the JNI call helpers.

#include "platform/error_table.h"

namespace zorv::aldrith::capi {

inline constexpr ErrorCode kUnexpectedException = -10;

}  // namespace zorv::aldrith::capi
