#pragma once

// The bottom buffer of a simulated motor controller: the small device-side queue of motion-profile
// points, fed one point per handshake over the point frames (api::kMotionProfilePoint and
// kMotionProfileAuxPoint) and reported in the motion-profile status frame (kStatusMotionProfile).
//
// Handshake: a point frame is taken only when its sequence (byte 0 bits 7-6) is non-zero and differs
// from the last one taken, and the buffer has room; the status frame echoes the sequence taken, and
// the host sends the next point only once it sees its own sequence echoed. The host repeats its
// point frame periodically, so a repeat is recognised by its sequence and ignored, and a point
// refused for want of room is simply taken on a later repeat. A frame with sequence 0 empties the
// buffer and drops the active point.
//
// Running: with output enable, the front point becomes active and its position and velocity are the
// motor's targets for its duration (plus the base trajectory period); then the next one follows. The
// last point of a profile stays active once its time is up, so the motor holds it, until a new point
// arrives. With no point to run the buffer reports an underrun (sticky in hasUnderrun until
// ClearHasUnderrun) and holds the position of the point that ran last. With hold, the active point
// stays and its time stands still; with disable nothing runs and there is no target.
//
// Not synchronised: the simulated controller calls it from the engine thread only.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "protocol/trajectory_point_codec.h"

namespace zorv::aldrith::sim {

class MotionProfileBuffer {
public:
    static constexpr size_t kDefaultCapacity = 128;

    // What the motor controller aims at while a point runs.
    struct Target {
        double position = 0.0;    // sensor units
        double velocity = 0.0;    // sensor units per 100 ms
        double arbFeedFwd = 0.0;  // -1..1
        double auxPosition = 0.0;
        double auxVelocity = 0.0;
        double auxArbFeedFwd = 0.0;
        uint32_t profileSlotSelect0 = 0;
        uint32_t profileSlotSelect1 = 0;
        bool useAuxPID = false;
    };

    explicit MotionProfileBuffer(size_t capacity = kDefaultCapacity);

    // A robot frame of this device with API part kMotionProfilePoint or kMotionProfileAuxPoint.
    // Returns true when it changed the buffer (a point taken, aux fields attached, or the buffer
    // emptied); other parts, short frames and repeats return false.
    bool OnPointFrame(uint32_t apiPart, const uint8_t* data, uint8_t len);

    // Advances by elapsedMs under the output the controller applies: the demand of motion-profile
    // mode (6 or 10) while the robot is enabled, disable otherwise. Returns true when a point that
    // asks to zero the sensor position became active: the controller then zeroes its position.
    bool Update(int elapsedMs, protocol::motion::MotionProfileOutput output);

    // The active point's targets (or, in an underrun, the last position run at velocity 0); none
    // while the output is disable or before any point ran.
    std::optional<Target> CurrentTarget() const;

    protocol::motion::MotionProfileStatus Status() const;
    // The 8 data bytes of the status frame kStatusMotionProfile.
    void BuildStatusFrame(uint8_t (&out)[8]) const;

    // Points waiting behind the active one.
    size_t Count() const { return queue_.size(); }
    size_t Capacity() const { return capacity_; }

    // A device reset: empty, no underrun, output disable; the base period (a parameter) stays.
    void Reset();

    // Config parameter 119.
    void ClearHasUnderrun() { hasUnderrun_ = false; }
    // Config parameter 120: added to every point's own duration.
    void SetBasePeriodMs(int baseMs) { basePeriodMs_ = baseMs < 0 ? 0 : baseMs; }

private:
    struct Point {
        int sequence = 0;
        protocol::motion::PointFrame primary;
        std::optional<protocol::motion::PointFrame> auxiliary;
    };
    struct ActivePoint {
        Point point;
        int64_t remainingMs = 0;
    };

    void Empty();
    bool AttachAuxiliary(const protocol::motion::PointFrame& aux);
    Target TargetOf(const Point& point) const;

    const size_t capacity_;
    std::deque<Point> queue_;
    std::optional<ActivePoint> active_;
    std::optional<Target> lastRun_;                       // the position held through an underrun
    std::optional<protocol::motion::PointFrame> pendingAuxiliary_;  // an auxiliary frame that came before its point
    int echoedSequence_ = 0;
    int basePeriodMs_ = 0;
    protocol::motion::MotionProfileOutput output_ = protocol::motion::MotionProfileOutput::kDisable;
    bool isUnderrun_ = false;
    bool hasUnderrun_ = false;
};

}  // namespace zorv::aldrith::sim
