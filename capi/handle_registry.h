#pragma once

// The result code of a C call whose device code threw: no exception crosses the C boundary.
// Shared by the C families (capi/family.h) and the JNI call helpers.

#include "platform/error_table.h"

namespace zorv::aldrith::capi {

// Result of a call whose device code threw: no exception may cross the C boundary.
inline constexpr ErrorCode kUnexpectedException = error::kUnexpectedException;

}  // namespace zorv::aldrith::capi
