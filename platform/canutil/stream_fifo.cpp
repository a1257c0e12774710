/*
 * Holds one session's received frames between the thread that pushes batches and the reader that
 * pops them; ring positions, count and flags change only under mutex_.
 */
#include "platform/canutil/stream_fifo.h"

namespace zorv::aldrith::platform::canutil {

StreamFifo::StreamFifo(uint32_t filterId, uint32_t filterMask, uint32_t depth)
    : ring_(depth), filterId_(filterId), filterMask_(filterMask) {}

void StreamFifo::PushAll(const can::_canframe_t* frames, uint32_t n) {
    // A batch no frame of which passes the filter takes no lock, as a single push would not.
    uint32_t first = 0;
    while (first < n && !Accepts(frames[first].arbID)) ++first;
    // The filter fields are const, so the scan above can run before locking.
    if (first == n) return;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (uint32_t i = first; i < n; ++i) {
        if (Accepts(frames[i].arbID)) PushAccepted(frames[i]);
    }
}

void StreamFifo::PushAccepted(const can::_canframe_t& frame) {
    const auto depth = static_cast<uint32_t>(ring_.size());
    // A depth of 0 always ends here, so the empty ring is never indexed.
    if (count_ >= depth) {
        flags_ |= kOverflowFlag;
        return;
    }
    ring_[writeIndex_] = frame;
    // Wraps by comparison, so depth need not be a power of two: at depth 3, index 2 goes to 0.
    writeIndex_ = (writeIndex_ + 1 == depth) ? 0 : writeIndex_ + 1;
    ++count_;
}

uint32_t StreamFifo::PopOldest(can::_canframe_t* out, uint32_t max) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const auto depth = static_cast<uint32_t>(ring_.size());
    // A null out removes nothing; with 5 frames held and max 3, 3 go out and 2 stay.
    const uint32_t n = out == nullptr ? 0 : (count_ < max ? count_ : max);
    for (uint32_t i = 0; i < n; ++i) {
        out[i] = ring_[readIndex_];
        readIndex_ = (readIndex_ + 1 == depth) ? 0 : readIndex_ + 1;
        --count_;
    }
    return n;
}

bool StreamFifo::TakeOverflow() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const bool overflowed = (flags_ & kOverflowFlag) != 0;
    flags_ &= ~kOverflowFlag;
    return overflowed;
}

}  // namespace zorv::aldrith::platform::canutil
