/*
 * Keeps the devices' periodic control frames and latest received frames, while a worker thread
 * repeats the enable frame and brings stored frames back after a fault. Senders update the stored
 * frame and call the bus layer under one hold of mutex_, so concurrent updates reach both in the
 * same order. The worker queues stored IDs after a scheduler fault or at the end of initialization
 * and sends them one per bus and pass. Reads try a lock-free copy of the slot, then its lock, then
 * the bus. Locks nest in the order refreshMutex, mutex_, slot mutex.
 */
#include "platform/can/network_state_manager.h"

#include "protocol/arbitration_id.h"
#include "protocol/bit_field.h"
#include "protocol/control_frame_check_bit.h"
#include "protocol/mot_controller_frames.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/can/can_bus_dispatcher.h"
#include "platform/can/expected_status_periods.h"
#include "platform/clock.h"
#include "platform/console_print.h"
#include "platform/error_table.h"
#include "platform/unmanaged.h"
#include "platform/diagnostics_hook.h"

namespace zorv::aldrith::platform::can {
namespace {

using protocol::CarriesControlFrameCheckBit;
using protocol::ControlFrameCheckBit;


constexpr int32_t kPeriodOnce = 0;
constexpr int32_t kPeriodKeep = -1;
constexpr int32_t kPeriodWithdraw = -2;

constexpr uint32_t kMaxRxAgeMs = 999;
constexpr int16_t kAutoCacheWindowCapMs = 50;
constexpr uint32_t kMissesBeforeBackOff = 11;
constexpr int64_t kMissBackOffMs = 19;

constexpr uint32_t kEnableOnSamples = 5;
constexpr uint32_t kEnableOffSamples = 9;
constexpr uint32_t kSampleCountCap = 65535;
// Reloaded after a successful send and then counted 3, 2, 1, 0, so an unchanged enable state is
// repeated on every fourth pass, about 40 ms apart.
constexpr int32_t kEnableResendTicks = 4;
// The pass that sees the fault already counts, so the stored frames are queued 19 passes later and
// start going out on the pass after that.
constexpr int32_t kFaultHoldTicks = 20;
constexpr int kShutdownWaitMs = 200;

constexpr int32_t kAutocacheOn = 1;
constexpr const char* kPrintPrefix = "[aldrith] ";

// Kept apart from the static in GetInstance so that ExistingInstance can look for the manager
// without building one.
std::atomic<NetworkStateManager*> g_instance{nullptr};

}  // namespace

NetworkStateManager::NetworkStateManager(BaseCANbusDispatcher& bus) : bus_(bus) {}

NetworkStateManager::~NetworkStateManager() { Shutdown(); }

NetworkStateManager& NetworkStateManager::GetInstance() {
    // The manager is never deleted, so slot references held by devices stay valid through process
    // exit; the exit handler only empties it.
    static NetworkStateManager* const instance = [] {
        auto* manager = new NetworkStateManager(CANbusDispatcher::Instance());
        manager->StartWorker();
        g_instance.store(manager);  // the exit handler sees the manager only once it is complete
        // Registered after everything the worker uses exists, so it runs before any of that goes.
        std::atexit(&NetworkStateManager::AtExit);
        CreateDiagnosticsServer();
        return manager;
    }();
    return *instance;
}

NetworkStateManager* NetworkStateManager::ExistingInstance() { return g_instance.load(); }

void NetworkStateManager::AtExit() noexcept {
    if (NetworkStateManager* manager = ExistingInstance()) manager->Dispose();
}

void NetworkStateManager::ApplyCheckBit(uint32_t arbId, uint8_t data[8]) {
    if (!CarriesControlFrameCheckBit(arbId)) return;
    // The bit is computed from the payload, so callers apply it last; a byte changed afterwards
    // would leave it stale.
    protocol::WriteFlag(data, protocol::mot_controller::main_control::kCheckBit, ControlFrameCheckBit(data));
}

// ---- Control frames ----

NetworkStateManager::BusRecord& NetworkStateManager::Bus(const std::string& name) {
    // A bus gets its record on first mention, even by a mere lookup, and from then on the worker
    // checks its transmit scheduler. Map nodes do not move, so the reference survives the adding
    // of other buses.
    return buses_.try_emplace(name).first->second;
}

int NetworkStateManager::SendLocked(const std::string& bus, const TxFrame& frame, int32_t periodMs) {
    int status = 0;
    bus_.CANComm_SendMessage(frame.arbId, frame.data, frame.len, periodMs, &status, bus.c_str(), true);
    return status;
}

int NetworkStateManager::SetControlFrame(const std::string& bus, uint32_t arbId, int32_t periodMs, uint8_t len,
                                         const uint8_t* data) {
    TxFrame frame;
    frame.arbId = arbId;
    frame.periodMs = periodMs;
    frame.len = std::min<uint8_t>(len, 8);
    // Bytes past len stay zero, and null data gives an all-zero payload, which is how
    // StartControlFrame begins a frame.
    if (data != nullptr) std::memcpy(frame.data, data, frame.len);
    ApplyCheckBit(arbId, frame.data);

    std::lock_guard<std::mutex> lock(mutex_);
    BusRecord& record = Bus(bus);
    int32_t sendPeriod = periodMs;
    if (periodMs == kPeriodOnce || periodMs == kPeriodWithdraw) {
        // Withdrawing still sends the given bytes: both 0 and -2 reach the bus layer as a one-shot
        // send, which also ends its periodic transmission.
        record.txFrames.erase(arbId);
        sendPeriod = kPeriodOnce;
    } else if (periodMs == kPeriodKeep) {
        const auto it = record.txFrames.find(arbId);
        if (it == record.txFrames.end()) {
            // With nothing stored there is no period to keep, so the frame goes out once and is
            // not stored.
            sendPeriod = kPeriodOnce;
        } else {
            // All eight bytes are copied, so a shorter payload leaves no old bytes behind it. A
            // frame stored at 20 ms and updated with -1 is sent with period 20 again.
            std::memcpy(it->second.data, frame.data, sizeof frame.data);
            it->second.len = frame.len;
            sendPeriod = it->second.periodMs;
        }
    } else {
        record.txFrames[arbId] = frame;
    }
    // A failed send does not undo the stored change; a later re-send still finds the new frame.
    return SendLocked(bus, frame, sendPeriod) == 0 ? error::kOk : error::kTxFailed;
}

int NetworkStateManager::StartControlFrame(const std::string& bus, uint32_t arbId, int32_t periodMs) {
    return SetControlFrame(bus, arbId, periodMs, 8, nullptr);
}

int NetworkStateManager::GetControlFrame(const std::string& bus, uint32_t arbId, uint64_t& data) {
    std::lock_guard<std::mutex> lock(mutex_);
    BusRecord& record = Bus(bus);
    const auto it = record.txFrames.find(arbId);
    // The caller's data is left untouched when the frame is not stored.
    if (it == record.txFrames.end()) return error::kTxFailed;
    std::memcpy(&data, it->second.data, sizeof data);
    return error::kOk;
}

int NetworkStateManager::ChangeControlFrameData(const std::string& bus, uint32_t arbId, const uint8_t data[8],
                                                bool sendNow) {
    if (data == nullptr) return error::kInvalidParam;
    uint8_t bytes[8];
    std::memcpy(bytes, data, sizeof bytes);
    ApplyCheckBit(arbId, bytes);

    std::lock_guard<std::mutex> lock(mutex_);
    BusRecord& record = Bus(bus);
    const auto it = record.txFrames.find(arbId);
    if (it == record.txFrames.end()) return 0;
    TxFrame& stored = it->second;
    // Both sides already carry their check bit, so equal bytes mean an equal frame on the bus.
    const bool changed = std::memcmp(stored.data, bytes, sizeof bytes) != 0;
    std::memcpy(stored.data, bytes, sizeof bytes);
    // A one-shot send leaves the stored period for the next change or re-send.
    if (sendNow) return SendLocked(bus, stored, kPeriodOnce);
    // With a nonzero period the bus layer is already repeating these bytes, so unchanged data
    // needs no send. A frame stored with period 0 is not repeated, so each call sends it, changed
    // or not.
    if (stored.periodMs == 0 || changed) return SendLocked(bus, stored, stored.periodMs);
    return 0;
}

bool NetworkStateManager::ChangeControlFramePeriodLocked(const std::string& bus, BusRecord& record, uint32_t arbId,
                                                         int32_t periodMs) {
    const auto it = record.txFrames.find(arbId);
    if (it == record.txFrames.end()) return false;
    // A period of 0 stops the repetition but keeps the frame stored, unlike SetControlFrame with
    // 0, which erases it. The new period stays stored even if the send fails.
    it->second.periodMs = periodMs;
    return SendLocked(bus, it->second, periodMs) == 0;
}

bool NetworkStateManager::ChangeControlFramePeriod(const std::string& bus, uint32_t arbId, int32_t periodMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    return ChangeControlFramePeriodLocked(bus, Bus(bus), arbId, periodMs);
}

void NetworkStateManager::ClearControlFrame(const std::string& bus, uint32_t arbId) {
    std::lock_guard<std::mutex> lock(mutex_);
    BusRecord& record = Bus(bus);
    // One last one-shot send also ends the bus layer's periodic transmission of the frame.
    ChangeControlFramePeriodLocked(bus, record, arbId, kPeriodOnce);
    // Erased whatever the send returned. If the ID still waits in the re-send queue, the worker
    // drops it there when it finds no stored frame.
    record.txFrames.erase(arbId);
}

// ---- Received frames ----

NetworkStateManager::RxSlot& NetworkStateManager::FindRxSlot(const std::string& bus, uint32_t arbId) {
    if (RxSlot* known = rxSlots_.Find(bus, arbId)) return *known;
    // Only a miss pays for mutex_, which serialises the adding of slots; the index is asked again
    // under it because another thread may have added the slot meanwhile.
    std::lock_guard<std::mutex> lock(mutex_);
    Bus(bus);
    return rxSlots_.FindOrAdd(bus, arbId);
}

int NetworkStateManager::GetRxFrame(const std::string& bus, uint32_t arbId, uint64_t& data, uint8_t& len,
                                    int32_t maxAgeMs, bool allowCache, uint32_t& timestamp) {
    return GetRxFrame(FindRxSlot(bus, arbId), data, len, maxAgeMs, allowCache, timestamp);
}

// While the last frame read is younger than the frame's expected period (capped), and for a while
// after the bus has missed the frame again and again.
bool NetworkStateManager::RxSlot::CacheAnswers(const Snapshot& copy, int64_t now) {
    // An expected period of 20 ms lets a frame read 15 ms ago answer but not one read 20 ms ago; a
    // period of 100 is cut to 50, and 0 gives an empty window, so such a frame is never fresh.
    const int64_t window = std::min(copy.expectedPeriodMs, kAutoCacheWindowCapMs);
    const int64_t sinceRx = now - copy.lastRxMs;
    const bool fresh = copy.lastRxMs != kNever && sinceRx >= 0 && sinceRx < window;
    // After 11 misses in a row the cache answers for 19 ms from the last miss, then one call asks
    // the bus again. Another miss renews the pause; a successful read sets the count back to 0.
    const bool backingOff = copy.missCount >= kMissesBeforeBackOff && now - copy.lastMissMs <= kMissBackOffMs;
    return fresh || backingOff;
}

int NetworkStateManager::RxSlot::AnswerFromCache(const Snapshot& copy, int64_t now, uint32_t maxAge, uint64_t& data,
                                                 uint32_t& timestamp) {
    if (!copy.cached) {
        data = 0;
        timestamp = 0;
        return error::kRxTimeout;
    }
    data = copy.data;
    timestamp = copy.timestamp;
    // Stale data is handed out along with the error, so callers must check the result. With maxAge
    // 100, an age of 100 ms is still accepted and 101 is not.
    return now - copy.timeMs > static_cast<int64_t>(maxAge) ? error::kRxTimeout : error::kOk;
}

// The fields are stored with release and loaded with acquire, so a reader that sees any value of a
// write also sees that write's odd version when it checks the version again (no fences needed).
NetworkStateManager::RxSlot::Write::Write(RxSlot& slot) : slot_(slot) {
    // Goes from even to odd, say 4 to 5, and the destructor makes it 6. Two writers at once could
    // make it even in mid-write, hence the rule that the slot's mutex is held.
    slot_.version.store(slot_.version.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

NetworkStateManager::RxSlot::Write::~Write() {
    // Release order makes the new field values visible to any reader that sees the even version.
    slot_.version.store(slot_.version.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

NetworkStateManager::RxSlot::Snapshot NetworkStateManager::RxSlot::CopyLocked() const {
    // Acquire is needed although the name speaks of a lock: TryCopy calls this without one and
    // relies on the loads staying ahead of its second version check.
    constexpr auto acquire = std::memory_order_acquire;
    return Snapshot{cached.load(acquire),    data.load(acquire),     timeMs.load(acquire),
                    timestamp.load(acquire), lastRxMs.load(acquire), lastMissMs.load(acquire),
                    expectedPeriodMs.load(acquire), missCount.load(acquire)};
}

bool NetworkStateManager::RxSlot::TryCopy(Snapshot& out) const {
    // A writer busy on the slot makes the reader take the lock rather than spin.
    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const uint32_t before = version.load(std::memory_order_acquire);
        if ((before & 1) != 0) continue;
        out = CopyLocked();
        if (version.load(std::memory_order_relaxed) == before) return true;
    }
    // After a failure, out may mix fields of different writes and must not be used.
    return false;
}

void NetworkStateManager::RxSlot::Clear() {
    constexpr auto release = std::memory_order_release;
    cached.store(false, release);
    data.store(0, release);
    timeMs.store(0, release);
    timestamp.store(0, release);
    lastRxMs.store(kNever, release);
    lastMissMs.store(0, release);
    // The next auto-cached read looks the period up again, so one set through SetRxFramePeriod is
    // forgotten too.
    expectedPeriodMs.store(-1, release);
    missCount.store(0, release);
}

// Writes len only when the bus is asked; an answer straight from the cache leaves it as the caller
// had it.
int NetworkStateManager::GetRxFrame(RxSlot& slot, uint64_t& data, uint8_t& len, int32_t maxAgeMs, bool allowCache,
                                    uint32_t& timestamp) {
    constexpr auto relaxed = std::memory_order_relaxed;
    constexpr auto release = std::memory_order_release;
    // Every age of the cache is taken from this clock alone, so its coarseness shifts none of them.
    const int64_t now = CoarseSteadyMs();
    // Taken unsigned, so a negative age means the largest.
    const uint32_t maxAge = std::min(static_cast<uint32_t>(maxAgeMs), kMaxRxAgeMs);
    const bool autoCache = autocacheLevel_.load(relaxed) == kAutocacheOn && allowCache;

    if (autoCache) {
        // Most cached reads end here, on a copy taken without a lock.
        RxSlot::Snapshot copy;
        // A slot whose period has not been looked up yet goes on to the locked path, which fills
        // it in.
        if (slot.TryCopy(copy) && copy.expectedPeriodMs >= 0 && RxSlot::CacheAnswers(copy, now)) {
            return RxSlot::AnswerFromCache(copy, now, maxAge, data, timestamp);
        }
        std::lock_guard<std::mutex> slotLock(slot.mutex);
        // Tested again under the lock, so a period set by another thread in the meantime is not
        // overwritten by the table's.
        if (slot.expectedPeriodMs.load(relaxed) < 0) {
            const RxSlot::Write write(slot);
            // The table's 0 to 255 fits int16_t without ever meeting the -1 that marks a missing
            // lookup.
            slot.expectedPeriodMs.store(static_cast<int16_t>(GetExpectedPeriod(slot.arbId)), release);
        }
        const RxSlot::Snapshot locked = slot.CopyLocked();
        // The fresh copy may hold a frame another reader has just fetched, which saves a bus read.
        // The slot's lock ends with this block, before refreshMutex is taken, as the lock order
        // demands.
        if (RxSlot::CacheAnswers(locked, now)) return RxSlot::AnswerFromCache(locked, now, maxAge, data, timestamp);
    }

    // A bus read. It takes the frame out of the bus layer, so readers of the same slot take turns;
    // readers of other slots go on meanwhile.
    std::lock_guard<std::mutex> refreshLock(slot.refreshMutex);
    uint32_t id = slot.arbId;
    uint8_t n = 0;
    int status = 0;
    bus_.CANComm_ReceiveMessage(&id, protocol::arbid::kIdMask, reinterpret_cast<uint8_t*>(&data), &n, &timestamp,
                                &status, slot.bus.c_str(), true);
    len = n;
    if (status == 0) {
        // The bus layer gets id by pointer, so a frame returned under another ID is cached in that
        // ID's slot. FindRxSlot may take mutex_ here, so refreshMutex must never be requested
        // while mutex_ is held.
        RxSlot& target = id == slot.arbId ? slot : FindRxSlot(slot.bus, id);
        {
            std::lock_guard<std::mutex> targetLock(target.mutex);
            const RxSlot::Write write(target);
            target.cached.store(true, release);
            target.data.store(data, release);
            // The time taken at the start of the call, so a frame's age includes the time spent
            // waiting for the bus.
            target.timeMs.store(now, release);
            target.timestamp.store(timestamp, release);
        }
        if (autoCache) {
            // Taken only after targetLock is released: usually both are the same non-recursive
            // mutex, and nesting them would deadlock.
            std::lock_guard<std::mutex> slotLock(slot.mutex);
            const RxSlot::Write write(slot);
            slot.lastRxMs.store(now, release);
            slot.missCount.store(0, release);
        }
        return error::kOk;
    }
    std::lock_guard<std::mutex> slotLock(slot.mutex);
    if (autoCache) {
        const RxSlot::Write write(slot);
        slot.lastMissMs.store(now, release);
        slot.missCount.store(slot.missCount.load(relaxed) + 1, release);
    }
    // The bus layer may have written to the outputs before failing, so they are cleared rather
    // than left as they are.
    if (!allowCache) {
        data = 0;
        timestamp = 0;
        return error::kRxTimeout;
    }
    // Reached with auto-caching off as well, as long as the caller allows the cache. A reader that
    // waited for refreshMutex may find the frame already taken from the bus and gets the earlier
    // reader's copy here.
    return RxSlot::AnswerFromCache(slot.CopyLocked(), now, maxAge, data, timestamp);
}

void NetworkStateManager::SetRxFramePeriod(const std::string& bus, uint32_t arbId, uint8_t periodMs) {
    RxSlot& slot = FindRxSlot(bus, arbId);
    std::lock_guard<std::mutex> slotLock(slot.mutex);
    const RxSlot::Write write(slot);
    // Replaces the looked-up period for the cache rule; 0 turns freshness off, and values above 50
    // act as 50.
    slot.expectedPeriodMs.store(periodMs, std::memory_order_release);
}

uint8_t NetworkStateManager::GetExpectedPeriod(uint32_t arbId) const { return ExpectedStatusFramePeriodMs(arbId); }

void NetworkStateManager::SetAutocacheLevel(int32_t level) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Level 1 alone enables the auto-cache rule; at other levels each read asks the bus first.
    autocacheLevel_.store(level);
}

// ---- Worker ----

void NetworkStateManager::StartWorker() {
    worker_.Start([this] {
        // The wait comes before each pass, so passes are 10 ms plus their own run time apart, and
        // the first one does not start at once.
        while (!worker_.WaitForStop(std::chrono::milliseconds(kTickMs))) {
            try {
                Tick();
            } catch (const std::exception&) {
                // A failed pass (out of memory, a lock error) is tried again on the next tick.
            }
        }
    });
}

void NetworkStateManager::Shutdown() {
    const StopOutcome outcome = worker_.Stop(std::chrono::milliseconds(kShutdownWaitMs));
    // A second call, such as the destructor's after Dispose, ends here without printing.
    if (outcome == StopOutcome::kNotRunning) return;
    PrintMessage(outcome == StopOutcome::kClean ? "Library shutdown cleanly" : "Library could NOT shutdown cleanly");
}

void NetworkStateManager::Dispose() {
    // The worker takes mutex_ on every pass, so it is stopped before mutex_ is taken here; the
    // diagnostics server waits for its own thread, so it is disposed after mutex_ is released.
    Shutdown();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Sends nothing: the records go without a final frame to the bus layer.
        buses_.clear();
        // Devices keep their slots: they are emptied, not dropped.
        rxSlots_.ForEach([](RxSlot& slot) {
            std::lock_guard<std::mutex> slotLock(slot.mutex);
            const RxSlot::Write write(slot);
            slot.Clear();
        });
    }
    DisposeDiagnosticsServer();
}

// Re-sending comes before the countdowns, so frames queued in this pass start going out in the
// next. An exception skips the remaining steps, and that pass is not counted.
void NetworkStateManager::Tick() {
    UpdateEnableState();
    ResendQueuedFrames();
    CountDownInit();
    CountDownFaultHolds();
    ticksDone_.fetch_add(1, std::memory_order_release);
}

void NetworkStateManager::UpdateEnableState() {
    WatchTxSchedulers();
    const bool sample = Unmanaged::GetEnableState();
    const bool transmit = Unmanaged::GetTransmitEnable();
    DebounceEnable(sample);

    bool send = false;
    if (enableState_ != lastSentEnable_) {
        // Follows the state even when transmitting is off and nothing is sent. The current state
        // then goes out once the countdown has run down and transmitting is on.
        lastSentEnable_ = enableState_;
        if (enableResendCountdown_ > 0) --enableResendCountdown_;
        send = transmit;
    } else if (enableResendCountdown_ > 0) {
        --enableResendCountdown_;
        send = enableResendCountdown_ == 0 && transmit;
    } else {
        send = transmit;
    }
    // A failed send leaves the countdown at 0, so it is tried again on the next tick.
    if (send && SendEnableFrame(enableState_ != 0) == 0) enableResendCountdown_ = kEnableResendTicks;
}

void NetworkStateManager::WatchTxSchedulers() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [name, record] : buses_) {
        // The count must exceed 20, so each bus is checked on every 21st pass, about every 210 ms.
        if (++record.txSchedulerTick <= txSchedulerCheckTicks_) continue;
        record.txSchedulerTick = 0;
        if (bus_.CANComm_GetTxSchedulerStatus(nullptr, name.c_str(), true) != 0) {
            ++record.txSchedulerFaults;
            record.faultHoldCountdown = kFaultHoldTicks;
        }
    }
}

// One opposite sample restarts the other run, so short glitches change nothing: enabling takes 5
// equal samples in a row, about 50 ms, and disabling 9. The cap keeps a long run from wrapping to
// 0.
void NetworkStateManager::DebounceEnable(bool sample) {
    if (sample) {
        disabledSamples_ = 0;
        if (enabledSamples_ < kSampleCountCap) ++enabledSamples_;
        if (enabledSamples_ >= kEnableOnSamples) enableState_ = 1;
    } else {
        enabledSamples_ = 0;
        if (disabledSamples_ < kSampleCountCap) ++disabledSamples_;
        if (disabledSamples_ >= kEnableOffSamples) enableState_ = 0;
    }
}

int NetworkStateManager::SendEnableFrame(bool enabled) {
    uint8_t frame[8] = {};
    protocol::WriteFlag(frame, protocol::common_frames::kRobotEnabled, enabled);
    int result = 0;
    for (const std::string& bus : bus_.GetCANbusList()) {
        int status = 0;
        bus_.CANComm_SendMessage(kEnableFrameId, frame, sizeof frame, kPeriodOnce, &status, bus.c_str(), false);
        // The first error is kept but the remaining buses are still served, so one failing bus
        // makes the caller repeat the frame on all of them.
        if (result == 0) result = status;
    }
    return result;
}

void NetworkStateManager::ResendQueuedFrames() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [name, record] : buses_) {
        if (!record.resendQueue.empty()) ResendQueuedFrameLocked(name, record);
    }
}

void NetworkStateManager::ResendQueuedFrameLocked(const std::string& bus, BusRecord& record) {
    // IDs withdrawn since they were queued are dropped; the first one still stored goes out as it
    // is stored now.
    while (!record.resendQueue.empty()) {
        // The set is ordered, so the lowest ID goes first; with three stored IDs queued, the last
        // leaves on the third pass. An ID whose send fails stays at the front and holds back the
        // rest of its bus.
        const auto first = record.resendQueue.begin();
        const auto it = record.txFrames.find(*first);
        if (it == record.txFrames.end()) {
            record.resendQueue.erase(first);
            continue;
        }
        if (SendLocked(bus, it->second, it->second.periodMs) == 0) record.resendQueue.erase(first);
        return;  // at most one frame per bus and tick; a failed send is tried again next tick
    }
}

void NetworkStateManager::QueueControlFrameResend(BusRecord& record) {
    // IDs still waiting from an earlier round are merged by the set, so none is queued twice.
    for (const auto& entry : record.txFrames) record.resendQueue.insert(entry.first);
}

void NetworkStateManager::CountDownInit() {
    // Passes the test exactly once, on the 300th pass, about 3 s after the start; afterwards the
    // count stays at 0.
    if (initCountdown_ <= 0 || --initCountdown_ > 0) return;
    PrintMessage("Library initialization is complete.");
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& entry : buses_) {
        BusRecord& record = entry.second;
        if (record.resendAfterFault) {
            record.resendAfterFault = false;  // a fault already brought every frame back
        } else {
            QueueControlFrameResend(record);
            // A pending fault hold is cancelled because every stored frame has just been queued;
            // letting it run out would queue them all again.
            record.faultHoldCountdown = 0;
        }
    }
}

void NetworkStateManager::CountDownFaultHolds() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& entry : buses_) {
        BusRecord& record = entry.second;
        // A new fault during the hold sets the count back to 20, so the frames return only after
        // the bus has been quiet for a full hold.
        if (record.faultHoldCountdown <= 0 || --record.faultHoldCountdown > 0) continue;
        QueueControlFrameResend(record);
        record.resendAfterFault = true;
    }
}

void NetworkStateManager::PrintMessage(const std::string& text) {
    const std::string details = kPrintPrefix + text;
    ConsolePrint(false, 0, false, details.c_str(), "", "");
}

}  // namespace zorv::aldrith::platform::can
