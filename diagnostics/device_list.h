#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "diagnostics/device_entry.h"
#include "diagnostics/device_inventory.h"
#include "diagnostics/tp_session.h"

namespace zorv::aldrith::diagnostics {

// The diagnostics backend's view of the buses: the transport primitives every device command uses
// (open a session to a device, pump the rings, wait for reply flags) and one device inventory per
// bus. The receive callback of the pumps is OnReply; the reply flags a wait reads are those of the
// device entry it is given, which OnReply updates when a reply for that device comes.
//
// Threads: the transport primitives run under the backend's call mutex; Tick runs on the backend
// thread without it. The inventory map has a mutex of its own, held only to find or add an
// inventory, never across an inventory's work; inventories are never removed, so a found one stays.
class DeviceList {
public:
    using ReplyObserver = std::function<void(const char* bus, uint32_t arbId, const uint8_t* bytes, uint16_t length)>;

    static constexpr int kDefaultSeparationTimePace = 5;
    static constexpr int kDefaultStepDelayPaceUs = 3000;
    static constexpr std::chrono::nanoseconds kMinFlagWait{100'000'000};
    static constexpr std::chrono::nanoseconds kTickLength{1'000'000};
    static constexpr std::chrono::milliseconds kPumpForPause{3};
    static constexpr std::chrono::milliseconds kPumpOncePause{1};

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

    // The receive callback: every complete transport message of the pumps comes here.
    void OnReply(const char* bus, uint32_t arbId, const uint8_t* bytes, uint16_t length);
    // In the shape the rings call; `context` is the device list.
    static void ReceiveCallback(const char* bus, uint32_t arbId, const uint8_t* bytes, uint16_t length,
                                void* context);
    // Sees every reply OnReply is given, before it acts on it.
    void SetReplyObserver(ReplyObserver observer) { replyObserver_ = std::move(observer); }

    // Paces of the refresh: the separation time put into new sessions' flow controls and the pause
    // between refresh steps.
    int SeparationTimePace() const { return separationTimePace_; }
    void SetSeparationTimePace(int pace) { separationTimePace_ = pace; }
    int StepDelayPaceUs() const { return stepDelayPaceUs_; }
    void SetStepDelayPaceUs(int pace) { stepDelayPaceUs_ = pace; }

    // --- per-bus inventories ---

    // The backend thread's 20 ms step.
    void Tick() { RefreshBusList(); }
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
    void Pass(TpSession& session);
    void TickWhenDue(TpSession& session);

    ReplyObserver replyObserver_;
    int separationTimePace_ = kDefaultSeparationTimePace;
    int stepDelayPaceUs_ = kDefaultStepDelayPaceUs;
    int64_t tickReferenceNs_ = 0;  // steady clock; advanced by exactly one tick length per tick

    mutable std::mutex inventoriesMutex_;
    std::map<std::string, std::unique_ptr<DeviceInventory>> inventories_;
};

}  // namespace zorv::aldrith::diagnostics
