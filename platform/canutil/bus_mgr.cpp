#include "platform/canutil/bus_mgr.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/clock.h"
#include "platform/error_table.h"

namespace zorv::aldrith::platform::canutil {
namespace {

int64_t SteadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyNow().time_since_epoch()).count();
}

uint8_t ClampedLength(const uint8_t* data, uint8_t len) {
    return data == nullptr ? 0 : std::min(len, BusMgr::kMaxFrameLength);
}

}  // namespace

BusMgr::BusMgr(std::unique_ptr<std::string> busName, can::BaseCANDriver* driver)
    : busName_(std::move(busName)), driver_(driver) {
    Start();
}

BusMgr::~BusMgr() {
    Stop();
    {
        std::lock_guard<std::recursive_mutex> lock(sessionsMutex_);
        sessions_.clear();
    }
    {
        std::lock_guard<std::recursive_mutex> lock(transmitMutex_);
        transmitTable_.clear();
    }
    std::lock_guard<std::recursive_mutex> lock(receiveMutex_);
    receiveCache_.clear();
}

int BusMgr::SendMessage(uint32_t arbId, const uint8_t* data, uint8_t len, int periodMs) {
    std::lock_guard<std::recursive_mutex> lock(transmitMutex_);
    auto entry = transmitTable_.find(arbId);
    if (periodMs == 0 || (periodMs == kPeriodKeep && entry == transmitTable_.end())) {
        // A one-shot send. Keeping the period of a frame that has none would otherwise store a
        // period-0 entry that goes out on every pass for ever.
        if (entry != transmitTable_.end()) transmitTable_.erase(entry);
        return driver_->SendFrame(arbId, data, ClampedLength(data, len), busName_.get());
    }
    if (periodMs == kPeriodWithdraw) {
        if (entry != transmitTable_.end()) transmitTable_.erase(entry);
        return error::kOk;
    }
    bool scheduleChanged = false;
    if (entry == transmitTable_.end()) {
        entry = transmitTable_.emplace(arbId, PeriodicEntry{}).first;
        entry->second.lastTransmitNs = SteadyNowNs();  // first transmission one period from now
        scheduleChanged = true;
    }
    can::_canframe_t& frame = entry->second.frame;
    frame.arbID = arbId;
    frame.timeStampUs = 0;
    frame.flags = 0;
    frame.len = ClampedLength(data, len);
    if (data != nullptr) std::memcpy(frame.data, data, frame.len);
    if (periodMs != kPeriodKeep && entry->second.periodMs != static_cast<uint32_t>(periodMs)) {
        entry->second.periodMs = static_cast<uint32_t>(periodMs);
        scheduleChanged = true;
    }
    if (scheduleChanged) NotifyScheduleChanged();
    return error::kOk;
}

int BusMgr::ReceiveMessage(uint32_t arbId, uint8_t* data, uint8_t* len, uint32_t* timestampUs) {
    std::lock_guard<std::recursive_mutex> lock(receiveMutex_);
    const auto cached = receiveCache_.find(arbId);
    if (cached == receiveCache_.end()) return error::kRxTimeout;
    const can::_canframe_t& frame = cached->second;
    const uint8_t copied = std::min(frame.len, kMaxFrameLength);
    if (len != nullptr) *len = copied;
    if (timestampUs != nullptr) *timestampUs = frame.timeStampUs;
    if (data != nullptr) std::memcpy(data, frame.data, copied);
    receiveCache_.erase(cached);
    return error::kOk;
}

int BusMgr::OpenStreamSession(uint32_t* session, uint32_t arbId, uint32_t mask, uint32_t maxMessages) {
    if (session == nullptr) return error::kInvalidParam;
    if (maxMessages > kMaxStreamDepth) {
        *session = 0;
        return error::kInvalidParam;
    }
    std::lock_guard<std::recursive_mutex> lock(sessionsMutex_);
    const uint32_t number = nextSession_;
    nextSession_ = nextSession_ + 1 == 0 ? 1 : nextSession_ + 1;
    sessions_[number] = std::make_unique<StreamFifo>(arbId, mask, maxMessages);
    *session = number;
    return error::kOk;
}

void BusMgr::CloseStreamSession(uint32_t session) {
    std::lock_guard<std::recursive_mutex> lock(sessionsMutex_);
    sessions_.erase(session);
}

int BusMgr::ReadStreamSession(uint32_t session, can::_canframe_t* out, uint32_t max, uint32_t* count) {
    if (count != nullptr) *count = 0;
    std::lock_guard<std::recursive_mutex> lock(sessionsMutex_);
    const auto found = sessions_.find(session);
    if (found == sessions_.end()) return error::kInvalidHandle;
    const uint32_t n = found->second->PopOldest(out, max);
    const bool overflowed = found->second->TakeOverflow();
    if (count != nullptr) *count = n;
    return overflowed ? kStreamOverflow : error::kOk;
}

void BusMgr::TransmitDuePeriodicFrames(bool coalesce) {
    std::lock_guard<std::recursive_mutex> lock(transmitMutex_);
    const int64_t now = SteadyNowNs();
    // Due once more than `period` whole milliseconds have passed since the last transmission.
    const auto dueBy = [now](const PeriodicEntry& entry, int64_t earlyNs) {
        return static_cast<int64_t>(entry.periodMs) < (now + earlyNs - entry.lastTransmitNs) / 1'000'000;
    };
    const auto allowance = [coalesce](const PeriodicEntry& entry) -> int64_t {
        if (!coalesce) return 0;
        return std::min<int64_t>(kTransmitCoalesceMs, entry.periodMs / 4) * 1'000'000;
    };
    // Frames go out early only to join one that is due anyway.
    const bool anyDue = std::any_of(transmitTable_.begin(), transmitTable_.end(),
                                    [&](const auto& item) { return dueBy(item.second, 0); });
    if (!anyDue) return;
    for (auto& [id, entry] : transmitTable_) {
        if (!dueBy(entry, allowance(entry))) continue;
        driver_->SendFrame(entry.frame.arbID, entry.frame.data, entry.frame.len, busName_.get());
        entry.lastTransmitNs = now;
    }
}

uint32_t BusMgr::ReceiveOnce(std::vector<can::_canframe_t>& buffer) {
    uint32_t count = 0;
    driver_->ReadFrames(buffer.data(), static_cast<uint32_t>(buffer.size()), &count, busName_.get());
    count = std::min(count, static_cast<uint32_t>(buffer.size()));
    if (count == 0) return 0;
    {
        // Only the last frame of a run of one ID stays in the cache, so the others need no lookup:
        // a device streaming one ID costs one cache write per batch, not one per frame.
        std::lock_guard<std::recursive_mutex> lock(receiveMutex_);
        for (uint32_t i = 0; i < count; ++i) {
            if (i + 1 < count && buffer[i + 1].arbID == buffer[i].arbID) continue;
            receiveCache_.insert_or_assign(buffer[i].arbID, buffer[i]);
        }
    }
    // Sessions see the frames in order; each session's lock is taken once per batch.
    std::lock_guard<std::recursive_mutex> lock(sessionsMutex_);
    for (auto& [number, fifo] : sessions_) fifo->PushAll(buffer.data(), count);
    return count;
}

void BusMgr::Start() {
    std::lock_guard<std::mutex> startStop(startStopMutex_);
    if (receiveWorker_.IsRunning() || transmitWorker_.IsRunning()) return;
    receiveWorker_.Start([this] { ReceiveLoop(); });
    transmitWorker_.Start([this] { TransmitLoop(); });
}

bool BusMgr::IsRunning() const { return receiveWorker_.IsRunning() || transmitWorker_.IsRunning(); }

void BusMgr::Stop() {
    std::lock_guard<std::mutex> startStop(startStopMutex_);
    const auto bound = std::chrono::milliseconds(kThreadStopTimeoutMs);
    transmitWorker_.RequestStop();  // both wind down at once; each is then waited for and joined
    receiveWorker_.Stop(bound);
    transmitWorker_.Stop(bound);
}

std::chrono::nanoseconds BusMgr::TimeToNextTransmission() {
    std::lock_guard<std::recursive_mutex> lock(transmitMutex_);
    std::chrono::nanoseconds wait = std::chrono::milliseconds(kMaxTransmitWaitMs);
    const int64_t now = SteadyNowNs();
    for (const auto& [id, entry] : transmitTable_) {
        // Due once more than `period` whole milliseconds have passed.
        const int64_t dueNs = entry.lastTransmitNs + (static_cast<int64_t>(entry.periodMs) + 1) * 1'000'000;
        wait = std::min(wait, std::chrono::nanoseconds(std::max<int64_t>(dueNs - now, 0)));
    }
    return wait;
}

void BusMgr::NotifyScheduleChanged() { transmitWorker_.Wake(); }

void BusMgr::TransmitLoop() {
    // Rests until the next periodic frame falls due, a new schedule arrives or a stop is requested,
    // so an idle bus costs no wake-up every millisecond.
    while (!transmitWorker_.WaitForStop(TimeToNextTransmission())) {
        TransmitDuePeriodicFrames(true);
        ++transmitPasses_;
    }
}

void BusMgr::ReceiveLoop() {
    std::vector<can::_canframe_t> buffer(driver_->GetRxCapacity());
    while (!receiveWorker_.StopRequested()) {
        // The driver's read waits a little for the first frame; an empty read rests 1 ms.
        if (ReceiveOnce(buffer) == 0) receiveWorker_.WaitForStop(std::chrono::milliseconds(1));
        ++receivePasses_;
    }
}

}  // namespace zorv::aldrith::platform::canutil
