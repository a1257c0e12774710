#pragma once

// The process-wide owner of what the device layer keeps on the bus between calls: the periodic
// control frames of every device (per bus), the receive cache with its auto-cache rule, the table of
// expected status-frame periods, and the robot-enable frame. One worker thread ticks every 10 ms.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "platform/can/rx_slot_index.h"
#include "platform/worker.h"
#include "protocol/common_frames.h"

namespace zorv::aldrith::platform::can {

class BaseCANbusDispatcher;

class NetworkStateManager {
public:
    static constexpr uint32_t kEnableFrameId = protocol::common_frames::kRobotEnableId;
    static constexpr int32_t kTickMs = 10;
    static constexpr int32_t kInitTicks = 300;

    // The singleton; the first call builds it, starts its worker and creates the diagnostics server.
    static NetworkStateManager& GetInstance();
    // The singleton when it exists, else nullptr; never creates it.
    static NetworkStateManager* ExistingInstance();

    NetworkStateManager(const NetworkStateManager&) = delete;
    NetworkStateManager& operator=(const NetworkStateManager&) = delete;

    // Stores (period > 0) or withdraws (0, -2) a periodic control frame and sends it; -1 keeps the
    // stored period. 0, or -1 when the bus layer reported an error.
    int SetControlFrame(const std::string& bus, uint32_t arbId, int32_t periodMs, uint8_t len, const uint8_t* data);
    int StartControlFrame(const std::string& bus, uint32_t arbId, int32_t periodMs);
    // 0 and the 8 stored bytes (memory order), or -1 when no frame of that ID is stored.
    int GetControlFrame(const std::string& bus, uint32_t arbId, uint64_t& data);
    // The send status, or 0 when nothing was sent (also when no frame of that ID is stored).
    int ChangeControlFrameData(const std::string& bus, uint32_t arbId, const uint8_t data[8], bool sendNow);
    bool ChangeControlFramePeriod(const std::string& bus, uint32_t arbId, int32_t periodMs);
    void ClearControlFrame(const std::string& bus, uint32_t arbId);

    // The latest received frame of one ID on one bus, with its auto-cache bookkeeping, under a lock
    // of its own. Created on first use and never freed, so a device may find it once and keep it.
    // Finding an existing slot takes no lock.
    class RxSlot;
    RxSlot& FindRxSlot(const std::string& bus, uint32_t arbId);

    // 0, or -3 (not received / too stale); see the auto-cache rule in the implementation. Readers of
    // different slots never wait for each other: an answer from a fresh cache takes no lock, other
    // answers from the cache take only the slot's lock, and a bus read that refreshes it takes only
    // the slot's refresh lock besides.
    int GetRxFrame(const std::string& bus, uint32_t arbId, uint64_t& data, uint8_t& len, int32_t maxAgeMs,
                   bool allowCache, uint32_t& timestamp);
    int GetRxFrame(RxSlot& slot, uint64_t& data, uint8_t& len, int32_t maxAgeMs, bool allowCache,
                   uint32_t& timestamp);
    void SetRxFramePeriod(const std::string& bus, uint32_t arbId, uint8_t periodMs);
    // Expected period in ms of a status frame, 0 when unknown. Takes no lock.
    uint8_t GetExpectedPeriod(uint32_t arbId) const;
    void SetAutocacheLevel(int32_t level);

    // Stops the worker, drops every bus record and disposes the diagnostics server. The manager stays.
    void Dispose();

    // The check bit of the motor controllers' main control frame, applied in place when arbId is of
    // one of the two families that carry it.
    static void ApplyCheckBit(uint32_t arbId, uint8_t data[8]);

private:
    friend class NetworkStateManagerTestPeer;

    struct TxFrame {
        uint32_t arbId = 0;
        uint8_t data[8] = {};
        int32_t periodMs = 0;
        uint8_t len = 0;
    };
    struct BusRecord {
        std::map<uint32_t, TxFrame> txFrames;
        // IDs only: a re-send takes the frame as it is stored when it goes out, so a later update
        // is not overwritten by an old copy and a withdrawn frame is not brought back.
        std::set<uint32_t> resendQueue;
        uint32_t txSchedulerFaults = 0;
        int32_t txSchedulerTick = 0;
        bool resendAfterFault = false;
        int32_t faultHoldCountdown = 0;
    };

    // A manager on the given bus layer, without its worker and without the diagnostics server.
    explicit NetworkStateManager(BaseCANbusDispatcher& bus);
    ~NetworkStateManager();

    void StartWorker();
    // Stops and joins the worker, if it runs, and says how it ended; never called with mutex_ held.
    void Shutdown();
    // One worker pass; the worker calls it every kTickMs.
    void Tick();
    void UpdateEnableState();
    void WatchTxSchedulers();
    void DebounceEnable(bool sample);
    int SendEnableFrame(bool enabled);
    void ResendQueuedFrames();
    void CountDownInit();
    void CountDownFaultHolds();

    // The helpers below expect mutex_ held.
    BusRecord& Bus(const std::string& name);
    int SendLocked(const std::string& bus, const TxFrame& frame, int32_t periodMs);
    bool ChangeControlFramePeriodLocked(const std::string& bus, BusRecord& record, uint32_t arbId, int32_t periodMs);
    void ResendQueuedFrameLocked(const std::string& bus, BusRecord& record);
    static void QueueControlFrameResend(BusRecord& record);

    static void PrintMessage(const std::string& text);
    static void AtExit() noexcept;

    BaseCANbusDispatcher& bus_;
    const int32_t txSchedulerCheckTicks_ = 20;

    std::mutex mutex_;  // guards buses_ and the writers of rxSlots_; taken around every control-frame call
    std::map<std::string, BusRecord> buses_;
    // Never erased (Dispose empties the slots instead), so devices may keep references to them.
    RxSlotIndex<RxSlot> rxSlots_;
    std::atomic<int32_t> autocacheLevel_{1};  // written under mutex_, read by cache answers without it

    // Worker-only state.
    int32_t lastSentEnable_ = 0;
    int32_t enableResendCountdown_ = 0;
    int32_t initCountdown_ = kInitTicks;
    int32_t enableState_ = 0;
    uint32_t disabledSamples_ = 0;
    uint32_t enabledSamples_ = 0;
    // Passes completed: how a test knows the worker has run past a point without waiting a fixed time.
    std::atomic<uint64_t> ticksDone_{0};

    Worker worker_;  // last: the thread uses every member above
};

// One cache line at least, so readers of neighbouring slots do not contend for a line.
class alignas(64) NetworkStateManager::RxSlot {
public:
    RxSlot(std::string busName, uint32_t id) : bus(std::move(busName)), arbId(id) {}

    const std::string bus;
    const uint32_t arbId;

private:
    friend class NetworkStateManager;
    friend class NetworkStateManagerTestPeer;

    static constexpr int64_t kNever = INT64_MIN;

    // What a reader takes from the slot without its lock: every field below, as of one moment.
    struct Snapshot {
        bool cached;
        uint64_t data;
        int64_t timeMs;
        uint32_t timestamp;
        int64_t lastRxMs;
        int64_t lastMissMs;
        int16_t expectedPeriodMs;
        uint32_t missCount;
    };
    // False when a writer kept changing the fields while they were copied.
    bool TryCopy(Snapshot& out) const;
    Snapshot CopyLocked() const;  // `mutex` held
    // The auto-cache rule on one copy: whether the cache answers without asking the bus.
    static bool CacheAnswers(const Snapshot& copy, int64_t now);
    // The latest frame ever read of the slot's ID, stale ones handed out with -3.
    static int AnswerFromCache(const Snapshot& copy, int64_t now, uint32_t maxAge, uint64_t& data,
                               uint32_t& timestamp);

    // Brackets the writes of the fields below; `mutex` held.
    class Write {
    public:
        explicit Write(RxSlot& slot);
        ~Write();
        Write(const Write&) = delete;
        Write& operator=(const Write&) = delete;

    private:
        RxSlot& slot_;
    };
    void Clear();  // inside a Write

    // Serialises the bus reads that refresh this slot (a bus read takes the frame away, so a second
    // reader must see the first one's result); taken before the bus layer's locks.
    std::mutex refreshMutex;
    std::mutex mutex;  // serialises writers: last in the lock order, nothing is taken under it

    // The latest frame and its auto-cache bookkeeping, written under `mutex` inside a Write, which
    // makes `version` odd while it lasts. A reader answered from the cache copies them without a
    // lock and takes its copy only when `version` was even and the same before and after, so the
    // readers of a slot write nothing and never wait for one another.
    std::atomic<uint32_t> version{0};
    std::atomic<bool> cached{false};
    std::atomic<uint64_t> data{0};
    std::atomic<int64_t> timeMs{0};  // steady clock
    std::atomic<uint32_t> timestamp{0};
    std::atomic<int64_t> lastRxMs{kNever};
    std::atomic<int64_t> lastMissMs{0};
    std::atomic<int16_t> expectedPeriodMs{-1};  // -1: not looked up yet
    std::atomic<uint32_t> missCount{0};
};

}  // namespace zorv::aldrith::platform::can
