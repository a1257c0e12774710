#pragma once

// The host-side (top-level) buffer of a buffered motion profile: encoded points waiting to be handed
// to the device one at a time, and the handshake sequence that paces them.
//
// Each point is kept as its two 8-byte payloads side by side in one double-ended queue, so the
// default 10240 points need no large contiguous block, pushes and pops are constant time, and the
// primary and auxiliary payloads can never get out of step.
//
// Not synchronised: the motor controller guards it with the mutex that guards the rest of its
// motion-profile state.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "lowlevel/motion_profile_wire.h"
#include "platform/error_table.h"

namespace zorv::aldrith::motion {

class TrajectoryPointTopBuffer {
public:
    static constexpr uint32_t kDefaultCapacity = 10240;

    // A point ready to be sent, its sequence filled in.
    struct OutgoingPoint {
        int sequence = 0;
        PointPayload primary = 0;
        PointPayload auxiliary = 0;  // 0 when the point does not use the auxiliary loop
        bool useAuxPID = false;
    };

    // Encodes and appends a point. 6 when the buffer is full (nothing appended); otherwise -2 when a
    // slot or a field had to be clamped (the clamped point is appended), else 0.
    ErrorCode Push(const TrajectoryPoint& point);

    // Drops every point and restarts the handshake at sequence 0, which the point frame must then
    // carry so the device empties its own buffer.
    void Clear();

    // Hands out the front point when the device has echoed the sequence of the previous one (and is
    // thus ready for the next), advancing the sequence 1 -> 2 -> 3 -> 1. Nothing while the echo
    // differs, before the first clear, or when the buffer is empty.
    std::optional<OutgoingPoint> TakeNextForDevice(int echoedSequence);

    size_t Count() const { return points_.size(); }
    uint32_t Capacity() const { return capacity_; }
    void SetCapacity(uint32_t capacity) { capacity_ = capacity; }
    bool IsFull() const { return capacity_ <= points_.size(); }
    // Free places; 0 when the capacity was lowered below the count.
    uint64_t Remaining() const { return IsFull() ? 0 : capacity_ - points_.size(); }
    // -1 until the first clear, 0 right after one, then the sequence of the last point handed out.
    int Sequence() const { return sequence_; }

private:
    struct Payloads {
        PointPayload primary;
        PointPayload auxiliary;
    };

    std::deque<Payloads> points_;
    uint32_t capacity_ = kDefaultCapacity;
    int sequence_ = -1;
};

}  // namespace zorv::aldrith::motion
