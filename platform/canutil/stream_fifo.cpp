#include "platform/canutil/stream_fifo.h"

namespace zorv::aldrith::platform::canutil {

StreamFifo::StreamFifo(uint32_t filterId, uint32_t filterMask, uint32_t depth)
    : ring_(depth), filterId_(filterId), filterMask_(filterMask) {}

void StreamFifo::Push(const can::_canframe_t& frame) {
    if (!Accepts(frame.arbID)) return;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const auto depth = static_cast<uint32_t>(ring_.size());
    if (count_ >= depth) {
        flags_ |= kOverflowFlag;
        return;
    }
    ring_[writeIndex_] = frame;
    writeIndex_ = (writeIndex_ + 1 == depth) ? 0 : writeIndex_ + 1;
    ++count_;
}

uint32_t StreamFifo::PopOldest(can::_canframe_t* out, uint32_t max) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const auto depth = static_cast<uint32_t>(ring_.size());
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
