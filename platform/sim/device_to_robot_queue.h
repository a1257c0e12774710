#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/can/can_comm.h"
#include "platform/sim/simulated_clock.h"

namespace zorv::aldrith::platform {

// Frames the simulated devices transmitted, waiting for the bus manager's receive thread. Appending
// never blocks; when more than `capacity` frames pile up unread they are all discarded, so the queue
// stays bounded while nobody reads it.
class DeviceToRobotQueue {
public:
    static constexpr int kNothingQueued = -1;

    explicit DeviceToRobotQueue(uint32_t capacity) : capacity_(capacity) {}

    // Appends `frame`, and a second copy under `robotSideId` when that differs from frame.arbID.
    // Without `wakeReader` a waiting reader is left asleep until WakeReader, so that a batch of
    // frames costs the reader one wake-up, not one per frame.
    void Append(const can::_canframe_t& frame, uint32_t robotSideId, bool wakeReader = true);
    // Wakes a waiting reader when frames are queued.
    void WakeReader();
    // Waits up to 10 ms for a frame, then moves up to `capacity` frames, oldest first, into out, each
    // stamped with the clock's time once the wait is over (a time read before it would stamp a frame
    // that arrives during the wait with the moment the reader began waiting): 0, -1 when nothing is
    // queued, -2 for a capacity of 0 or null pointers.
    int Read(can::_canframe_t* out, uint32_t capacity, uint32_t* count, const SimulatedClock& clock);
    size_t Size() const;
    // Frames discarded so far because more than `capacity` were waiting unread.
    uint64_t Discarded() const;
    uint32_t Capacity() const { return capacity_; }

private:
    void SetAvailable(bool available);

    const uint32_t capacity_;
    std::deque<can::_canframe_t> frames_;
    mutable std::mutex queueMutex_;
    uint64_t discarded_ = 0;  // guarded by queueMutex_
    bool available_ = false;
    std::mutex flagMutex_;
    std::condition_variable flagCv_;
};

}  // namespace zorv::aldrith::platform
