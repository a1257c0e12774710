#include "platform/sim/device_to_robot_queue.h"

#include <chrono>
#include <cstring>

#include "platform/error_table.h"

namespace zorv::aldrith::platform {
namespace {

constexpr auto kReadWait = std::chrono::milliseconds(10);
constexpr uint8_t kPayloadCarried = 8;

}  // namespace

void DeviceToRobotQueue::Append(const can::_canframe_t& frame, uint32_t robotSideId, bool wakeReader) {
    std::lock_guard<std::mutex> lock(queueMutex_);
    frames_.push_back(frame);
    if (wakeReader && frames_.size() == 1) SetAvailable(true);
    if (robotSideId != frame.arbID) {
        frames_.push_back(frame);
        frames_.back().arbID = robotSideId;
    }
    if (frames_.size() > capacity_) {  // nobody has been reading: start afresh
        discarded_ += frames_.size();
        frames_.clear();
    }
}

int DeviceToRobotQueue::Read(can::_canframe_t* out, uint32_t capacity, uint32_t* count, const SimulatedClock& clock) {
    if (count != nullptr) *count = 0;
    if (capacity == 0 || out == nullptr || count == nullptr) return error::kInvalidParam;
    {
        std::unique_lock<std::mutex> lock(flagMutex_);
        flagCv_.wait_for(lock, kReadWait, [this] { return available_; });
    }
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (frames_.empty()) {
        SetAvailable(false);
        return kNothingQueued;
    }
    const uint32_t nowUs = clock.NowMs() * 1000u;
    uint32_t n = 0;
    while (n < capacity && !frames_.empty()) {
        const can::_canframe_t& frame = frames_.front();
        can::_canframe_t& dst = out[n++];
        dst.arbID = frame.arbID;
        dst.len = frame.len;
        dst.flags = 0;
        dst.timeStampUs = nowUs;
        std::memcpy(dst.data, frame.data, kPayloadCarried);
        frames_.pop_front();
    }
    if (frames_.empty()) SetAvailable(false);
    *count = n;
    return error::kOk;
}

void DeviceToRobotQueue::WakeReader() {
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (!frames_.empty()) SetAvailable(true);
}

uint64_t DeviceToRobotQueue::Discarded() const {
    std::lock_guard<std::mutex> lock(queueMutex_);
    return discarded_;
}

size_t DeviceToRobotQueue::Size() const {
    std::lock_guard<std::mutex> lock(queueMutex_);
    return frames_.size();
}

void DeviceToRobotQueue::SetAvailable(bool available) {
    {
        std::lock_guard<std::mutex> lock(flagMutex_);
        available_ = available;
    }
    flagCv_.notify_all();
}

}  // namespace zorv::aldrith::platform
