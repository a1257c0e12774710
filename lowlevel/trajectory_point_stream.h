#pragma once

// The abstract source of motion-profile points a motor controller streams from.

#include "lowlevel/motion_profile_wire.h"

namespace zorv::aldrith::motion {

class ITrajectoryPointStream {
public:
    virtual ~ITrajectoryPointStream() = default;
    // True while a point is left to read.
    virtual bool HasNextPoint() = 0;
    // Copies the next point to *out and moves past it; false (out untouched) when none is left.
    virtual bool ReadNextPoint(TrajectoryPoint* out) = 0;
    // Starts reading again from the first point.
    virtual void Rewind() = 0;

protected:
    ITrajectoryPointStream() = default;
    ITrajectoryPointStream(const ITrajectoryPointStream&) = default;
    ITrajectoryPointStream& operator=(const ITrajectoryPointStream&) = default;
};

}  // namespace zorv::aldrith::motion
