#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/can/can_comm.h"

namespace zorv::aldrith::platform::canutil {

// The receive buffer of one stream session: a fixed ring of `depth` frames behind an ID/mask filter.
// When full it keeps the oldest frames, drops new ones and remembers that it overflowed.
class StreamFifo {
public:
    StreamFifo(uint32_t filterId, uint32_t filterMask, uint32_t depth);

    // ((id XOR filter ID) AND mask) is 0.
    bool Accepts(uint32_t arbId) const { return ((arbId ^ filterId_) & filterMask_) == 0; }
    // Appends each of the n frames, in order, that passes the filter while there is room; one lock
    // for the batch, since the receive thread hands every session whole batches.
    void PushAll(const can::_canframe_t* frames, uint32_t n);
    // Moves up to `max` of the oldest frames into out[0..]; returns how many.
    uint32_t PopOldest(can::_canframe_t* out, uint32_t max);
    // Whether a frame was dropped since the last call; clears the flag.
    bool TakeOverflow();

private:
    static constexpr uint32_t kOverflowFlag = 1;

    // With mutex_ held, for a frame that passed the filter.
    void PushAccepted(const can::_canframe_t& frame);

    std::vector<can::_canframe_t> ring_;
    const uint32_t filterId_;
    const uint32_t filterMask_;
    uint32_t writeIndex_ = 0;
    uint32_t readIndex_ = 0;
    uint32_t count_ = 0;
    uint32_t flags_ = 0;
    std::recursive_mutex mutex_;
};

}  // namespace zorv::aldrith::platform::canutil
