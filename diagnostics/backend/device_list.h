#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "diagnostics/backend/device_entry.h"
#include "diagnostics/backend/records/device_record.h"
#include "diagnostics/config2/device_config_image.h"
#include "diagnostics/transport/device_inventory.h"
#include "diagnostics/transport/tp_session.h"
#include "platform/worker.h"

namespace zorv::aldrith::diagnostics {

struct DiagRequest;

// The diagnostics backend's table of devices: one record per device on every bus, filled from the
// transport replies (OnReply); the refresh that discovers and re-reads them and the commands the
// tool asks for; the transport primitives every exchange uses (open a session to a device, pump the
// rings, wait for reply flags); and one device inventory per bus.
//
// Threads: everything but Tick, GetConfigs, GetUpgradeProgress and the map look-ups they make runs
// under the backend's call mutex, one operation at a time, and is the only writer of the records.
// GetConfigs reads a record from another thread without that mutex, so the records mutex guards
// every change to the records map, to a record's reply flags and to its config image, and GetConfigs'
// copy; it is never held around a platform call. Tick runs on the backend thread and touches only
// the inventory map, which has a mutex of its own, held only to find or add an inventory, never
// across an inventory's work; inventories are never removed, so a found one stays.
class DeviceList {
public:
    using ReplyObserver = std::function<void(const char* bus, uint32_t arbId, const uint8_t* bytes, uint16_t length)>;
    // The server's stop event: set once its worker is asked to stop; null never stops.
    using StopEvent = const platform::Worker*;

    static constexpr int kDefaultSeparationTimePace = 5;
    static constexpr int kDefaultStepDelayPaceUs = 3000;
    static constexpr int kStepDelayPaceStepUs = 600;
    static constexpr std::chrono::nanoseconds kMinFlagWait{100'000'000};
    static constexpr std::chrono::nanoseconds kTickLength{1'000'000};
    static constexpr std::chrono::milliseconds kPumpForPause{3};
    static constexpr std::chrono::milliseconds kPumpOncePause{1};
    static constexpr std::size_t kBufferSize = 4096;

    // Task states; 3-5 are the field upgrade's phases.
    enum TaskState : int { kTaskIdle = 0, kTaskDiscovering = 1, kTaskRefreshing = 2, kTaskCommand = 6 };

    DeviceList() = default;
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;

    // --- transport primitives ---

    // Inits `session` towards the device of `entry`, its three IDs derived from the entry's TP base
    // ID; a separation time below 0 takes the current pace. Restarts the tick reference.
    void OpenTpSession(TpSession& session, uint8_t* rxBuffer, uint16_t rxCapacity, const DeviceEntry& entry,
                       int separationTime = -1);
    // Pump passes 3 ms apart until `duration` has passed.
    void PumpFor(TpSession& session, std::chrono::nanoseconds duration);
    // Pump passes 1 ms apart until the transmit ring is empty (true) or `duration` has passed.
    bool PumpOnce(TpSession& session, std::chrono::nanoseconds duration);
    // Clears `mask` in the entry's reply flags, then pumps (pausing `pollUs` a pass) until every bit
    // of it is set again (true) or the timeout, never under 100 ms, has passed. A failure is logged
    // when `logOnFailure`.
    bool WaitForFlags(TpSession& session, DeviceEntry& entry, uint32_t mask, uint32_t pollUs, bool logOnFailure,
                      std::chrono::nanoseconds timeout);

    // The receive callback: every complete transport message of the pumps comes here and updates the
    // record of the device that sent it (creating one for a discovery reply).
    void OnReply(const char* bus, uint32_t arbId, const uint8_t* bytes, uint16_t length);
    // In the shape the rings call; `context` is the device list.
    static void ReceiveCallback(const char* bus, uint32_t arbId, const uint8_t* bytes, uint16_t length,
                                void* context);
    // Sees every reply OnReply is given, before it acts on it.
    void SetReplyObserver(ReplyObserver observer) { replyObserver_ = std::move(observer); }

    // Paces of the refresh: the separation time put into new sessions' flow controls and the pause
    // between refresh steps. Commands drop both to 0; each refresh call raises them a step.
    int SeparationTimePace() const { return separationTimePace_; }
    void SetSeparationTimePace(int pace) { separationTimePace_ = pace; }
    int StepDelayPaceUs() const { return stepDelayPaceUs_; }
    void SetStepDelayPaceUs(int pace) { stepDelayPaceUs_ = pace; }

    // --- records ---

    // The record of (bus, key), created (record number from next_id, empty config image) when there
    // is none. Looking a bus up creates its empty map.
    DeviceRecord* FindOrCreateRecord(const std::string& bus, uint32_t keyId, uint32_t tpBaseId);
    DeviceRecord* FindRecord(const std::string& bus, uint32_t keyId);
    // The twin record an inventory device gets under the 0xF400 form of `id`; none for an ID whose
    // API class is below 0x3F.
    DeviceRecord* FindTrackedRecord(const std::string& bus, uint32_t id);
    // Records held on all buses.
    uint32_t RecordCount() const;
    // Copies the entries of listed records, buses in name order and records in key order.
    uint32_t CopyDeviceEntries(DeviceEntry* entries, uint32_t capacity) const;
    // A copy of one record's entry, for tests and the facade; false when there is none.
    bool CopyEntry(const std::string& bus, uint32_t keyId, DeviceEntry& out) const;

    // Asks the device of `record` for its status (op 0xBB, one retry; op 0xB5 in the bootloader)
    // over an open session and stores the status text.
    void QueryStatus(TpSession& session, DeviceRecord& record);

    // --- refresh ---

    // The backend thread's 20 ms step: takes no backend lock, touches only the inventories.
    void Tick() { RefreshBusList(); }
    // One refresh step over the buses (discovery, then at most 4 devices re-read), then the paces
    // recover a step. Returns the number of records on all buses.
    int RefreshAll(StopEvent stop);
    // The transport open with up to three tries (op 0xB0): 0, or -800 when stopped between tries.
    int OpenTp(TpSession& session, uint8_t* rxBuffer, uint16_t rxCapacity, DeviceRecord& record, StopEvent stop);
    // The inventory side of one device's refresh; `realId` is its record's key.
    int RefreshOne(uint32_t realId, const std::string& bus, bool present, StopEvent stop);

    // --- commands (the entry is the caller's copy; the record is found by bus and key) ---

    int Blink(const DeviceEntry& entry, uint8_t on);
    // The blink action that suits the device's type and maker, over the command's open session.
    int BlinkDevice(TpSession& session, DeviceRecord& record);
    int EnterCalibration(const DeviceEntry& entry, uint32_t calibrationType);
    int FactoryDefault(const DeviceEntry& entry);
    int SetConfigs(const DeviceEntry& entry, const config2::DeviceConfigImage& image,
                   config2::DeviceConfigImage& readBack);
    // A copy of the image the refresh read; no bus traffic and no backend lock.
    int GetConfigs(const DeviceEntry& entry, config2::DeviceConfigImage& out);
    // Both copy the updated entry back into `entry`.
    int SetDeviceName(DeviceEntry& entry, const char* name);
    int SetDeviceId(DeviceEntry& entry, uint32_t newDeviceNumber);
    // Moves the record of `entry` to the key of `newDeviceNumber`; returns the old key.
    uint32_t RekeyRecord(const DeviceEntry& entry, uint32_t newDeviceNumber);

    // --- field upgrade and self-test (their own files) ---

    int FieldUpgradeEntry(DeviceEntry& entry, const uint8_t* bytes, uint32_t size, char* message, uint32_t capacity);
    void GetUpgradeProgress(uint32_t& percent, bool& inProgress) const;
    // The upgrade sequence itself: the result code, no message.
    int FieldUpgrade(DeviceEntry& entry, const uint8_t* bytes, uint32_t size);
    // One sector in pieces of at most 110 bytes, then its address: 0 or -106.
    int UploadSector(DeviceEntry& entry, TpSession& session, uint32_t address, const uint8_t* data, uint32_t length);
    int LastUpgradeResult() const { return lastUpgradeResult_; }
    int BuildSelfTestReport(const DeviceEntry& entry, char* out, int outSize);

    // The task state (0 idle, 1 discovering, 2 refreshing, 3-5 upgrading, 6 in a command).
    int TaskState() const { return upgradeState_.load(); }

    // --- per-bus inventories ---

    // Adds an inventory for every bus the platform lists that has none yet, then ticks every
    // inventory in bus-name order.
    void RefreshBusList();

    // Each finds the bus's inventory and does nothing (or answers 0 / false) when there is none.
    int LookupReal(const std::string& bus, uint32_t keyId, uint32_t* tpBaseId);
    int CountReal(const std::string& bus, uint32_t keyId);
    bool MapDynamic(const std::string& bus, uint32_t id, uint32_t* realId);
    void RequestPoll(const std::string& bus, bool force);
    void RequestRepoll(const std::string& bus, bool force);
    void Rekey(const std::string& bus, uint32_t oldRealId, uint32_t dynamicKey, uint32_t newRealId);
    void ClearReady(const std::string& bus);
    // -1 also when the bus has no inventory.
    int WaitReady(const std::string& bus, int timeoutMs);

    DeviceInventory* FindInventory(const std::string& bus);
    std::vector<std::string> InventoryBuses() const;

private:
    class CommandScope;
    class UpgradeRun;

    void Pass(TpSession& session);
    void TickWhenDue(TpSession& session);
    void RestartTicks();
    void SetTaskState(int state) { upgradeState_.store(state); }
    // A state below 0 or a percent of UINT32_MAX leaves that part as it is.
    void StoreUpgradeProgress(int state, uint32_t percent);

    // Sets and clears reply flags of a record under the records mutex.
    void ChangeFlags(DeviceEntry& entry, uint32_t set, uint32_t clear);
    // The refresh body: -800 when stopped.
    int RefreshBuses(StopEvent stop);
    int RefreshBus(const std::string& bus, int& budget, StopEvent stop);
    int RefreshRecord(const std::string& bus, DeviceRecord& record, StopEvent stop);
    void MarkStaleRecords(const std::string& bus);
    void PauseStep() const;
    // A request over `session` and the wait for the flags it awaits; false when they did not come.
    // Ask sends the request's op (and its fixed argument); AskWith sends `bytes`.
    bool Ask(TpSession& session, DeviceRecord& record, const DiagRequest& request);
    bool AskWith(TpSession& session, DeviceRecord& record, const DiagRequest& request, const uint8_t* bytes,
                 std::size_t length);
    bool AwaitReply(TpSession& session, DeviceRecord& record, const DiagRequest& request);
    // Common first steps of a command: the record, its TP base from the inventory (when asked), the
    // session and the query. 0, -101 or -102; `record` is set when found.
    int BeginCommand(const DeviceEntry& entry, DeviceRecord*& record, TpSession& session, uint8_t* rxBuffer,
                     uint16_t rxCapacity, bool refreshBase);
    int OpenCommandSession(TpSession& session, DeviceRecord& record, uint8_t* rxBuffer, uint16_t rxCapacity);
    // Commands that changed a device let the refresh re-open every inventory device at full speed.
    void AfterDeviceChange();
    // Asks for the config image (op 0xC3, or 0xC5 02 for four-part versions): true when it came.
    bool ReadConfigs(TpSession& session, DeviceRecord& record);
    // Moves a record to another key of its bus (replacing a record there); false when none at `from`.
    bool MoveRecord(const std::string& bus, uint32_t from, uint32_t to);

    ReplyObserver replyObserver_;
    int separationTimePace_ = kDefaultSeparationTimePace;
    int stepDelayPaceUs_ = kDefaultStepDelayPaceUs;
    int64_t tickReferenceNs_ = 0;  // steady clock; advanced by exactly one tick length per tick

    // Records by bus and key; changed only under recordsMutex_ (see the class comment).
    DeviceMap devices_;
    mutable std::mutex recordsMutex_;

    // The task state; read by the progress query without the call mutex.
    std::atomic<int> upgradeState_{kTaskIdle};
    std::atomic<uint32_t> upgradePercent_{0};
    int32_t lastUpgradeResult_ = 0;

    // Refresh cursor: devices already refreshed on the current bus, and that bus's position.
    uint32_t refreshedCount_ = 0;
    std::size_t busPosition_ = SIZE_MAX;

    uint8_t txBuffer_[kBufferSize] = {};
    uint8_t tpRxBuffer_[kBufferSize] = {};

    mutable std::mutex inventoriesMutex_;
    std::map<std::string, std::unique_ptr<DeviceInventory>> inventories_;
};

}  // namespace zorv::aldrith::diagnostics
