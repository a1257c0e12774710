#include "platform/sim/device_to_robot_queue.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/error_table.h"

namespace zorv::aldrith::platform {
namespace {

constexpr uint8_t kPayloadCarried = 8;

}  // namespace

DeviceToRobotQueue::DeviceToRobotQueue(uint32_t capacity, std::chrono::milliseconds readWait)
    : capacity_(capacity),
      wakeFillLevel_(std::max<uint32_t>(1, capacity / kWakeFillDivisor)),
      yieldFillLevel_(std::max<uint32_t>(1, capacity / kYieldFillDivisor)),
      readWait_(readWait),
      ring_(static_cast<size_t>(capacity) + 2) {}

void DeviceToRobotQueue::Push(const can::_canframe_t& frame) {
    size_t tail = head_ + size_;
    if (tail >= ring_.size()) tail -= ring_.size();
    ring_[tail] = frame;
    ++size_;
}

void DeviceToRobotQueue::Append(const can::_canframe_t& frame, uint32_t robotSideId, bool wakeReader) {
    bool readerBehind;
    bool notify;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        notify = AppendLocked(frame, robotSideId, wakeReader);
        // A bounded number of times per read: with no reader running (none started, or one held off
        // for long) every later append would otherwise give its core away, and on a loaded machine
        // each of those can cost a time slice.
        readerBehind = signalled_ && size_ >= yieldFillLevel_ && yieldsSinceRead_ < kMaxYieldsPerRead;
        if (readerBehind) ++yieldsSinceRead_;
    }
    // Outside the queue mutex: a reader woken while it is held would only wait for it again.
    if (notify) flagCv_.notify_all();
    // The reader was told of these frames, yet a quarter of the queue is waiting: it has not had a
    // core since. A sender that keeps going (a device catching up after its own thread was held off
    // the processor sends hundreds of frames a millisecond) would run the queue into the drop-all
    // while a reader sharing its core waits for its time slice; giving up the core lets that reader
    // drain first. The append itself never waits for the reader.
    if (readerBehind) std::this_thread::yield();
}

bool DeviceToRobotQueue::AppendLocked(const can::_canframe_t& frame, uint32_t robotSideId, bool wakeReader) {
    Push(frame);
    if (robotSideId != frame.arbID) {
        can::_canframe_t robotSide = frame;
        robotSide.arbID = robotSideId;
        Push(robotSide);
    }
    if (size_ > capacity_) {  // nobody has been reading: start afresh
        discarded_ += size_;
        head_ = 0;
        size_ = 0;
        return false;
    }
    // Whoever queued the first frame of a deferred batch, the reader must hear of the frames that
    // follow: it is woken unless it already was, not only when the queue goes from empty to one.
    if (signalled_ || !(wakeReader || size_ >= wakeFillLevel_)) return false;
    SetAvailable(true);
    return true;
}

int DeviceToRobotQueue::Read(can::_canframe_t* out, uint32_t capacity, uint32_t* count, const SimulatedClock& clock) {
    if (count != nullptr) *count = 0;
    if (capacity == 0 || out == nullptr || count == nullptr) return error::kInvalidParam;
    {
        std::unique_lock<std::mutex> lock(flagMutex_);
        flagCv_.wait_for(lock, readWait_, [this] { return available_; });
    }
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (size_ == 0) {
        SetAvailable(false);
        return kNothingQueued;
    }
    const uint32_t nowUs = clock.NowMs() * 1000u;
    const auto n = static_cast<uint32_t>(std::min<size_t>(capacity, size_));
    for (uint32_t i = 0; i < n; ++i) {
        const can::_canframe_t& frame = ring_[head_];
        can::_canframe_t& dst = out[i];
        dst.arbID = frame.arbID;
        dst.len = frame.len;
        dst.flags = 0;
        dst.timeStampUs = nowUs;
        std::memcpy(dst.data, frame.data, kPayloadCarried);
        if (++head_ == ring_.size()) head_ = 0;
    }
    size_ -= n;
    yieldsSinceRead_ = 0;
    if (size_ == 0) {
        head_ = 0;
        SetAvailable(false);
    }
    *count = n;
    return error::kOk;
}

void DeviceToRobotQueue::WakeReader() {
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        if (size_ == 0 || signalled_) return;
        SetAvailable(true);
    }
    // Outside the queue mutex, which the woken reader takes first thing.
    flagCv_.notify_all();
}

uint64_t DeviceToRobotQueue::Discarded() const {
    std::lock_guard<std::mutex> lock(queueMutex_);
    return discarded_;
}

size_t DeviceToRobotQueue::Size() const {
    std::lock_guard<std::mutex> lock(queueMutex_);
    return size_;
}

void DeviceToRobotQueue::SetAvailable(bool available) {
    signalled_ = available;
    std::lock_guard<std::mutex> lock(flagMutex_);
    available_ = available;
}

}  // namespace zorv::aldrith::platform
