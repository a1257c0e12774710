#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/can/can_comm.h"
#include "platform/sim/simulated_clock.h"

namespace zorv::aldrith::platform {

// Frames the simulated devices transmitted, waiting for the bus manager's receive thread. Appending
// never blocks; when more than `capacity` frames pile up unread they are all discarded, so the queue
// stays bounded while nobody reads it.
//
// The frames live in a ring allocated once: a device may send hundreds of frames a millisecond, and
// none of them should cost an allocation.
class DeviceToRobotQueue {
public:
    static constexpr int kNothingQueued = -1;
    static constexpr std::chrono::milliseconds kDefaultReadWait{10};
    // A deferred batch still wakes the reader once it fills this share of the capacity: a batch that
    // ends late (its thread descheduled) must not let the queue run up to the drop-all.
    static constexpr uint32_t kWakeFillDivisor = 16;
    // A sender that finds this share of the capacity waiting after the reader was woken gives up its
    // core (see Append).
    static constexpr uint32_t kYieldFillDivisor = 4;
    static constexpr uint32_t kMaxYieldsPerRead = 256;

    explicit DeviceToRobotQueue(uint32_t capacity, std::chrono::milliseconds readWait = kDefaultReadWait);

    // Appends `frame`, and a second copy under `robotSideId` when that differs from frame.arbID.
    // Without `wakeReader` a waiting reader is left asleep until WakeReader or until the queue holds
    // WakeFillLevel frames, so that a batch of frames costs the reader one wake-up, not one per frame.
    // Never waits for the reader, but yields the processor (at most kMaxYieldsPerRead times between
    // two reads) while a woken reader is far behind.
    void Append(const can::_canframe_t& frame, uint32_t robotSideId, bool wakeReader = true);
    // Wakes a waiting reader when frames are queued.
    void WakeReader();
    // Waits up to the read wait for a frame, then moves up to `capacity` frames, oldest first, into
    // out, each stamped with the clock's time once the wait is over (a time read before it would stamp
    // a frame that arrives during the wait with the moment the reader began waiting): 0, -1 when
    // nothing is queued, -2 for a capacity of 0 or null pointers.
    int Read(can::_canframe_t* out, uint32_t capacity, uint32_t* count, const SimulatedClock& clock);
    size_t Size() const;
    // Frames discarded so far because more than `capacity` were waiting unread.
    uint64_t Discarded() const;
    uint32_t Capacity() const { return capacity_; }
    // Queued frames at which even a deferred append wakes the reader.
    uint32_t WakeFillLevel() const { return wakeFillLevel_; }

private:
    // With queueMutex_ held. True when the reader is to be notified (once the mutex is released).
    bool AppendLocked(const can::_canframe_t& frame, uint32_t robotSideId, bool wakeReader);
    void Push(const can::_canframe_t& frame);
    // With queueMutex_ held: sets the flag a reader waits for. Whoever sets it notifies flagCv_
    // after releasing queueMutex_.
    void SetAvailable(bool available);

    const uint32_t capacity_;
    const uint32_t wakeFillLevel_;
    const uint32_t yieldFillLevel_;
    const std::chrono::milliseconds readWait_;
    mutable std::mutex queueMutex_;
    // One append adds at most two frames to at most `capacity` queued, so capacity + 2 slots always
    // suffice before the drop-all empties the ring.
    std::vector<can::_canframe_t> ring_;  // guarded by queueMutex_, as are the four below
    size_t head_ = 0;                     // oldest frame
    size_t size_ = 0;
    uint64_t discarded_ = 0;
    // The reader has been told that frames are queued (mirrors available_, which only changes with
    // queueMutex_ held), so that appends after the first take no second lock.
    bool signalled_ = false;
    // Times senders gave up their core for the reader since it last took frames.
    uint32_t yieldsSinceRead_ = 0;
    bool available_ = false;  // guarded by flagMutex_
    std::mutex flagMutex_;
    std::condition_variable flagCv_;
};

}  // namespace zorv::aldrith::platform
