#pragma once

// A list of motion-profile points that a robot program fills and a motor controller streams from.
//
// Ownership: streams are always held by std::shared_ptr. The C registry keeps one reference for the
// handle; a motor controller that streams from a stream keeps its own reference (a
// std::shared_ptr<ITrajectoryPointStream>) for as long as it may read, and drops it when it stops
// or restarts. Destroying the handle then only drops the registry's reference: the controller goes
// on reading the points it was given and the object is freed with the last reference, so a handle
// destroyed mid-profile never leaves the streaming thread with a dangling pointer. A controller must
// never keep a raw pointer or a reference across calls.
//
// Every operation takes the stream's own mutex, so the application may append while a streaming
// thread reads. The mutex is a leaf: nothing else is locked while it is held.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "lowlevel/trajectory_point_stream.h"

namespace zorv::aldrith::motion {

class BuffTrajPointStream_LowLevel final : public ITrajectoryPointStream {
public:
    BuffTrajPointStream_LowLevel() = default;
    BuffTrajPointStream_LowLevel(const BuffTrajPointStream_LowLevel&) = delete;
    BuffTrajPointStream_LowLevel& operator=(const BuffTrajPointStream_LowLevel&) = delete;

    bool HasNextPoint() override;
    // A null out reads nothing and leaves the read index where it is.
    bool ReadNextPoint(TrajectoryPoint* out) override;
    void Rewind() override;

    // Appends one point; the list grows without a limit.
    void Write(const TrajectoryPoint& point);
    // Empties the list but keeps the read index: points written afterwards are read from that index
    // until the stream is rewound, and reads past the end find nothing.
    void Clear();

    size_t Size() const;
    uint32_t ReadIndex() const;

private:
    mutable std::mutex mutex_;
    std::vector<TrajectoryPoint> points_;
    uint32_t readIndex_ = 0;
};

}  // namespace zorv::aldrith::motion
