/*
 * Runs the dynamic-slot handshake and the device discovery for one CAN bus as a state machine
 * driven by Tick. A round sends the re-poll request, opens the stream if needed, waits for slot
 * traffic to go quiet, clears the maps, broadcasts the report request and collects the answers
 * until they stop. Incoming reports fill two maps, dynamic key to real ID and real ID to its
 * claimants, which lookups on other threads read under the mutex. Other threads do not send: they
 * raise request flags that the ready state serves.
 */
#include "diagnostics/transport/device_inventory.h"

#include <chrono>
#include <utility>

#include "diagnostics/transport/transport_sleep.h"
#include "platform/clock.h"
#include "protocol/arbitration_id.h"
#include "protocol/diag_messages.h"
#include "protocol/diag_transport.h"

namespace zorv::aldrith::diagnostics {
namespace {

namespace can = platform::can;
namespace tp = protocol::diag;
namespace arbid = protocol::arbid;

constexpr uint32_t kKeyBits = arbid::kDeviceMask;  // device type, manufacturer, slot number
constexpr uint32_t kClassBits = arbid::kApiClassMask;
constexpr int kStreamOverflow = -6;
constexpr std::chrono::milliseconds kReadyCheckPause{10};

// A key in the routed class 0x3D stands for the device's real number (class 0x3F).
constexpr bool Routed(uint32_t keyId) { return (keyId & kClassBits) == tp::kRoutedClassPart; }
// Normalizes a key before a map search, because deviceMap_ is keyed by real-class IDs only; a key
// that is not routed passes unchanged.
constexpr uint32_t RealIdOf(uint32_t keyId) {
    return Routed(keyId) ? arbid::WithApiClassPart(keyId, tp::kRealClassPart) : keyId;
}

}  // namespace

DeviceInventory::DeviceInventory(std::string bus) : bus_(std::move(bus)) {}

DeviceInventory::~DeviceInventory() { CloseSession(); }

// Keeps a counter at its ceiling once reached: 65530 + 20 gives 65535, not 65550.
uint32_t DeviceInventory::Saturated(uint32_t value, uint32_t add) {
    return value + add > kSaturation ? kSaturation : value + add;
}

// The status starts at -1, so a call that writes none counts as failed. A period of 0 makes this a
// single send.
bool DeviceInventory::Send(uint32_t arbId, const uint8_t* data, uint8_t length) {
    int status = -1;
    can::CANComm_SendMessage(arbId, data, length, 0, &status, bus_.c_str(), false);
    lastStatus_.store(status);
    return status == 0;
}

// The throttle timer of the request restarts only when the send was taken, so a failed broadcast
// does not hold back the next attempt.
bool DeviceInventory::SendBroadcast(uint32_t arbId) {
    if (!Send(arbId, nullptr, 0)) return false;
    broadcastSent_ = 1;
    if (arbId == tp::kReportRequestId) {
        pollMs_.store(0);
    } else {
        repollMs_.store(0);
    }
    return true;
}

// The exchange takes the handle and zeroes it in one step, so the same session is not closed
// twice.
void DeviceInventory::CloseSession() {
    const uint32_t session = session_.exchange(0);
    if (session != 0) can::CANComm_CloseStreamSession(session, bus_.c_str(), false);
}

// The state step comes first, so it judges the counters as the previous tick left them; frames are
// read last, so a reset they cause is seen by the next tick. A step that has just set its counter
// to 1 asks to skip the counting, or its first tick would count double.
void DeviceInventory::Tick() {
    pollMs_.store(Saturated(pollMs_.load(), kTickMs));
    repollMs_.store(Saturated(repollMs_.load(), kTickMs));
    bool skipCounting = false;
    StepState(skipCounting);
    if (!skipCounting) {
        idleTicks_.store(Saturated(idleTicks_.load(), 1));
        reportTicks_ = Saturated(reportTicks_, 1);
    }
    if (session_.load() != 0) ReadFrames();
}

void DeviceInventory::StepState(bool& skipCounting) {
    const int state = state_.load();
    switch (state) {
        case kStateErrorWait:
            // Counts from 0, so the re-poll is tried again on the 26th tick, about 520 ms after
            // the pause began.
            if (++errorWaitCount_ >= kErrorWaitTicks) {
                errorWaitCount_ = 0;
                state_.store(kStateSendRepoll);
            }
            break;
        case 0:
        case 1:
        case 2:
            // State 0 with a failed send becomes 1; a failure in state 1 gives 1 + 1 = 2 and
            // starts the error pause. A successful send goes on to the settling wait, by way of
            // opening the stream when no session exists.
            if (!SendBroadcast(tp::kRepollRequestId)) {
                // The second failed send waits out an error pause before trying again.
                if (state + 1 >= 2) {
                    errorWaitCount_ = 0;
                    state_.store(kStateErrorWait);
                } else {
                    state_.store(state + 1);
                }
            } else if (session_.load() != 0) {
                idleTicks_.store(0);
                state_.store(kStateSettle);
            } else {
                state_.store(kStateOpenStream);
            }
            break;
        case kStateOpenStream: {
            uint32_t session = 0;
            int status = -1;
            can::CANComm_OpenStreamSession(&session, tp::kInventoryStreamId, tp::kInventoryStreamMask, kStreamDepth,
                                           &status, bus_.c_str(), false);
            lastStatus_.store(status);
            // Both a zero status and a nonzero handle are required. Otherwise the state stays as
            // it is and the open is tried again on the next tick.
            if (status == 0 && session != 0) {
                session_.store(session);
                idleTicks_.store(1);
                state_.store(kStateSettle);
                skipCounting = true;
            }
            break;
        }
        case kStateSettle:
            // Each slot request or take sets idleTicks_ back to 0, so this asks for more than 60
            // quiet ticks in a row, about 1.2 s. The maps are emptied just before the report
            // request, so that they are rebuilt from fresh answers.
            if (idleTicks_.load() > kSettleTicks) {
                Clear();
                state_.store(kStateSendPoll);
            }
            break;
        case kStateSendPoll:
            // A failed send leaves the state unchanged and is repeated on the next tick.
            if (SendBroadcast(tp::kReportRequestId)) {
                reportTicks_ = 1;
                state_.store(kStateAwaitReports);
                skipCounting = true;
            }
            break;
        case kStateAwaitReports:
            // Each report sets reportTicks_ to 0, so the wait ends about half a second after the
            // last report, not after the request.
            if (reportTicks_ > kReportWaitTicks) state_.store(kStateReady);
            break;
        case kStateReady:
            // Slot traffic within the last two ticks: a device (re)joined, so the maps are rebuilt.
            if (idleTicks_.load() <= 2 && broadcastSent_ != 0) {
                idleTicks_.store(0);
                state_.store(kStateSettle);
            }
            // One request at most is served per tick, the re-poll first. A flag is cleared only
            // after its send was taken, so a failed one is retried, and a request raised in
            // another state waits until this one is reached.
            if (repollRequested_.load() != 0) {
                if (SendBroadcast(tp::kRepollRequestId)) repollRequested_.store(0);
            } else if (pollRequested_.load() != 0) {
                if (SendBroadcast(tp::kReportRequestId)) pollRequested_.store(0);
            }
            break;
        default:
            state_.store(kStateSendRepoll);
            break;
    }
}

void DeviceInventory::ReadFrames() {
    uint32_t count = 0;
    int status = 0;
    can::CANComm_ReadStreamSession(session_.load(), readBuffer_.data(), static_cast<uint32_t>(readBuffer_.size()),
                                   &count, &status, bus_.c_str(), false);
    lastStatus_.store(status);
    // An overflow still delivers valid frames (and a burst of transport replies can cause one): only
    // a real failure drops the session.
    if (status != 0 && status != kStreamOverflow) {
        CloseSession();
        errorWaitCount_ = 0;
        state_.store(kStateErrorWait);
        return;
    }
    if (count > readBuffer_.size()) count = static_cast<uint32_t>(readBuffer_.size());

    bool offerSent = false;
    for (uint32_t i = 0; i < count; ++i) {
        const can::_canframe_t& frame = readBuffer_[i];
        const uint32_t id = frame.arbID;
        if ((id & tp::kSlotFrameMask) == tp::kSlotRequestFrames) {
            // One offer per batch is enough for several requests. If the send fails, offerSent
            // stays false and the next request in the batch tries again.
            if (!offerSent) {
                const uint32_t counter = answerCounter_.load();
                uint8_t offer[8] = {};
                tp::WriteSlotCounter(offer, static_cast<uint16_t>(counter));
                offerSent = Send(tp::kSlotOfferId, offer, sizeof offer);
            }
            idleTicks_.store(0);
        } else if ((id & tp::kSlotFrameMask) == tp::kSlotTakeFrames) {
            const uint32_t counter = answerCounter_.load();
            // A take counts only if it carries the counter currently on offer; it is confirmed by
            // echoing its own bytes. The counter moves on only when the confirmation was sent, so
            // a number is not passed over by a failed send. It runs from 6 up to 62 and then
            // continues at 0.
            if (tp::SlotCounter(frame.data) == counter && Send(tp::kSlotConfirmId, frame.data, 8)) {
                answerCounter_.store(counter >= kLastAnswerCounter ? 0 : counter + 1);
            }
            idleTicks_.store(0);
        } else if ((id & tp::kReportFrameMask) == tp::kReportFrames) {
            OnReport(frame);
        }
    }
}

// The dynamic key comes from the frame's arbitration ID, the real ID from the payload plus the
// family bits of the arbitration ID. Both get fixed class and manufacturer bits so that later
// lookups match exactly.
void DeviceInventory::OnReport(const can::_canframe_t& frame) {
    const uint32_t dynamicKey = (frame.arbID & kKeyBits) | tp::kDynamicClassPart | arbid::kManufacturerBits;
    const uint32_t realId =
        tp::ReportId(frame.data) | arbid::Family(frame.arbID) | tp::kRealClassPart | arbid::kManufacturerBits;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        dynamicMap_[dynamicKey] = realId;
        std::map<uint32_t, uint32_t>& claims = deviceMap_[realId];
        bool listed = false;
        // A repeated report must not add a second claim, as the number of claims is the number of
        // devices sharing the ID. If keys A and B claim one ID as 0 and 1 and A reports again, the
        // count stays 2 and B stays the most recent.
        for (const auto& [sequence, key] : claims) listed = listed || key == dynamicKey;
        if (!listed) claims[sequence_++] = dynamicKey;
    }
    ready_.store(1);
    reportTicks_ = 0;
}

int DeviceInventory::LookupReal(uint32_t keyId, uint32_t* tpBaseId) {
    const bool routed = Routed(keyId);
    const uint32_t realId = RealIdOf(keyId);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const auto found = deviceMap_.find(realId);
    if (found == deviceMap_.end() || found->second.empty()) return 0;
    // The inner map is ordered by sequence number, so its last entry is the newest claim.
    uint32_t latest = found->second.rbegin()->second;
    if (routed) latest = arbid::WithApiPart(latest, tp::kSlotRoutedClassPart);
    if (tpBaseId != nullptr) *tpBaseId = latest;
    return static_cast<int>(found->second.size());
}

int DeviceInventory::CountReal(uint32_t keyId) {
    const uint32_t realId = RealIdOf(keyId);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const auto found = deviceMap_.find(realId);
    return found == deviceMap_.end() ? 0 : static_cast<int>(found->second.size());
}

// Returns false and leaves realId untouched when the key is unknown; realId may be null if only
// the existence matters.
bool DeviceInventory::MapDynamic(uint32_t id, uint32_t* realId) {
    const bool slotClass = (id & kClassBits) == tp::kSlotRoutedClassPart;
    const uint32_t key = slotClass ? arbid::WithApiPart(id, tp::kDynamicClassPart) : id;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const auto found = dynamicMap_.find(key);
    if (found == dynamicMap_.end()) return false;
    uint32_t mapped = found->second;
    if (slotClass) mapped = arbid::WithApiClassPart(mapped, tp::kRoutedClassPart);
    if (realId != nullptr) *realId = mapped;
    return true;
}

// Both maps change under one lock, so a lookup never sees the key moved in one and not in the
// other. The key gets a new sequence number and thus becomes the most recent claimant of
// newRealId, even if others claim that ID already. An unknown oldRealId just removes nothing.
void DeviceInventory::Rekey(uint32_t oldRealId, uint32_t dynamicKey, uint32_t newRealId) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    dynamicMap_[dynamicKey] = newRealId;
    if (const auto old = deviceMap_.find(oldRealId); old != deviceMap_.end()) {
        std::erase_if(old->second, [dynamicKey](const auto& claim) { return claim.second == dynamicKey; });
        if (old->second.empty()) deviceMap_.erase(old);
    }
    deviceMap_[newRealId][sequence_++] = dynamicKey;
}

int DeviceInventory::WaitReady(int timeoutMs) {
    if (ready_.load() != 0) return 0;
    if (timeoutMs < 1) return -1;
    const auto deadline = platform::SteadyNow() + std::chrono::milliseconds(timeoutMs);
    // The flag is tested before the deadline, so a report that arrived during the last pause still
    // counts as success.
    while (ready_.load() == 0) {
        if (platform::SteadyNow() >= deadline) return -1;
        TransportSleep(kReadyCheckPause);
    }
    return 0;
}

// Leaves ready_ alone: after a rebuild has begun, WaitReady still answers 0 at once unless
// ClearReady was called first.
void DeviceInventory::Clear() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    dynamicMap_.clear();
    deviceMap_.clear();
}

// An unforced request that comes too early is dropped, not postponed. The timer moves in steps of
// 20 ms, so 2000 is still refused and 2020 is the first value to pass.
void DeviceInventory::RequestPoll(bool force) {
    if (!force && pollMs_.load() < kPollThrottleMs) return;
    pollRequested_.store(1);
}

void DeviceInventory::RequestRepoll(bool force) {
    if (!force && repollMs_.load() < kRepollThrottleMs) return;
    repollRequested_.store(1);
}

}  // namespace zorv::aldrith::diagnostics
