#pragma once

// The device layer's motion-profile classes speak in the protocol layer's point record and wire
// form; this makes those names part of the device layer's motion namespace.

#include "protocol/trajectory_point.h"
#include "protocol/trajectory_point_codec.h"

namespace zorv::aldrith::motion {

using namespace protocol::motion;

}  // namespace zorv::aldrith::motion
