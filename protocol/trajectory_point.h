#pragma once

// The motion-profile point record. Robot programs write it through the trajectory-stream functions
// and the motor controller reads it back, so its layout is fixed: 80 bytes, fields in this order,
// the natural alignment of each field and no packing.

#include <cstddef>
#include <cstdint>

namespace zorv::aldrith::protocol::motion {

struct TrajectoryPoint {
    double position = 0.0;            // primary target position, sensor units
    double velocity = 0.0;            // primary target velocity
    double arbFeedFwd = 0.0;          // arbitrary feed-forward, -1..1
    double reserved = 0.0;            // written 0.0, read by nobody
    double auxPosition = 0.0;         // auxiliary target position
    double auxVelocity = 0.0;         // auxiliary target velocity
    double auxArbFeedFwd = 0.0;       // auxiliary feed-forward, -1..1
    uint32_t profileSlotSelect0 = 0;  // gain slot of PID loop 0 (0..3)
    uint32_t profileSlotSelect1 = 0;  // gain slot of PID loop 1 (0..3)
    bool isLastPoint = false;
    bool zeroPos = false;    // zero the sensor position when this point starts
    uint32_t timeDur = 0;    // duration in ms; the wire carries 7 bits
    bool useAuxPID = false;  // the auxiliary fields are used
};

// A point from the arguments of the write and push calls, in their order. Slots and duration are
// taken unsigned, so a negative value is clamped like one above the field's range.
inline TrajectoryPoint MakeTrajectoryPoint(int profileSlotSelect0, int profileSlotSelect1, bool isLastPoint,
                                           bool zeroPos, int duration, bool useAuxPID, double position,
                                           double velocity, double arbFeedFwd, double auxPosition, double auxVelocity,
                                           double auxArbFeedFwd) {
    TrajectoryPoint point;
    point.position = position;
    point.velocity = velocity;
    point.arbFeedFwd = arbFeedFwd;
    point.auxPosition = auxPosition;
    point.auxVelocity = auxVelocity;
    point.auxArbFeedFwd = auxArbFeedFwd;
    point.profileSlotSelect0 = static_cast<uint32_t>(profileSlotSelect0);
    point.profileSlotSelect1 = static_cast<uint32_t>(profileSlotSelect1);
    point.isLastPoint = isLastPoint;
    point.zeroPos = zeroPos;
    point.timeDur = static_cast<uint32_t>(duration);
    point.useAuxPID = useAuxPID;
    return point;
}

static_assert(sizeof(bool) == 1, "the flags of the point record are single bytes");
static_assert(sizeof(TrajectoryPoint) == 80);
static_assert(alignof(TrajectoryPoint) == 8);
static_assert(offsetof(TrajectoryPoint, position) == 0);
static_assert(offsetof(TrajectoryPoint, velocity) == 8);
static_assert(offsetof(TrajectoryPoint, arbFeedFwd) == 16);
static_assert(offsetof(TrajectoryPoint, reserved) == 24);
static_assert(offsetof(TrajectoryPoint, auxPosition) == 32);
static_assert(offsetof(TrajectoryPoint, auxVelocity) == 40);
static_assert(offsetof(TrajectoryPoint, auxArbFeedFwd) == 48);
static_assert(offsetof(TrajectoryPoint, profileSlotSelect0) == 56);
static_assert(offsetof(TrajectoryPoint, profileSlotSelect1) == 60);
static_assert(offsetof(TrajectoryPoint, isLastPoint) == 64);
static_assert(offsetof(TrajectoryPoint, zeroPos) == 65);
static_assert(offsetof(TrajectoryPoint, timeDur) == 68);
static_assert(offsetof(TrajectoryPoint, useAuxPID) == 72);

}  // namespace zorv::aldrith::protocol::motion
