#pragma once

// The C++ side of the trajectory-stream C family, for the other C families.

#include <memory>

#include "lowlevel/buff_traj_point_stream.h"
#include "platform/error_table.h"

namespace zorv::aldrith::capi {

// Shares the stream registered under `handle`: 0 and *out set, or -601 (out untouched, not logged).
// The caller keeps its reference for as long as it reads from the stream; destroying the handle
// meanwhile only drops the registry's reference. Call it before taking any device mutex.
ErrorCode ShareTrajectoryPointStream(void* handle, std::shared_ptr<motion::BuffTrajPointStream_LowLevel>* out);

}  // namespace zorv::aldrith::capi
