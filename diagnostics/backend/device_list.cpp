/*
 * Carries out the transport exchanges of the device list and answers questions about a bus from
 * its inventory. An exchange starts with OpenTpSession; the waits then move the session forward
 * through Pass, which pumps the rings and gives the session at most one tick. Messages completed
 * by the pump go through ReceiveCallback to OnReply, and WaitForFlags watches the entry's reply
 * flags for the result. The inventory calls are separate from that path: they find the bus's
 * inventory under its mutex and work on it after letting go.
 */
#include "diagnostics/backend/device_list.h"

#include <algorithm>

#include "diagnostics/backend/diag_log.h"
#include "diagnostics/transport/diag_can_rings.h"
#include "diagnostics/transport/transport_sleep.h"
#include "platform/can/can_comm.h"
#include "platform/clock.h"
#include "protocol/diag_transport.h"

namespace zorv::aldrith::diagnostics {
namespace {

int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(platform::SteadyNow().time_since_epoch()).count();
}

}  // namespace

void DeviceList::OpenTpSession(TpSession& session, uint8_t* rxBuffer, uint16_t rxCapacity, const DeviceEntry& entry,
                               int separationTime) {
    const protocol::diag::TpChannelIds ids = protocol::diag::TpChannelIdsOf(entry.tpBaseId);
    // The pace goes out as one byte, so it is held to 0 to 255: without the clamp 300 would wrap
    // to 44.
    const int pace = separationTime < 0 ? separationTimePace_ : separationTime;
    session.Init(rxBuffer, rxCapacity, ids.secondaryRx, ids.primaryRx, ids.tx,
                 static_cast<uint8_t>(std::clamp(pace, 0, 255)));
    // A reference left from an earlier session would look overdue and tick the new session on
    // every pass until it had caught up.
    RestartTicks();
}

void DeviceList::RestartTicks() { tickReferenceNs_ = SteadyNs(); }

void DeviceList::TickWhenDue(TpSession& session) {
    // At most one tick a pass, each at least one tick length of steady time: a pass that slept long
    // still advances the session's timers by one tick only.
    if (SteadyNs() - tickReferenceNs_ > kTickLength.count()) {
        session.Tick();
        // Adding one tick length instead of taking the present time keeps the arrears: 3.5 ms
        // behind gives a tick now and leaves 2.5 ms, so the next two quick passes tick as well.
        tickReferenceNs_ += kTickLength.count();
    }
}

void DeviceList::Pass(TpSession& session) {
    DiagCanRings::Instance().Pump(session, &DeviceList::ReceiveCallback, this);
    TickWhenDue(session);
}

void DeviceList::PumpFor(TpSession& session, std::chrono::nanoseconds duration) {
    const int64_t start = SteadyNs();
    do {
        Pass(session);
        TransportSleep(kPumpForPause);
    } while (SteadyNs() - start < duration.count());
}

bool DeviceList::PumpOnce(TpSession& session, std::chrono::nanoseconds duration) {
    const int64_t start = SteadyNs();
    for (;;) {
        Pass(session);
        // Looked at before the pause, so a ring emptied by the first pass returns at once; true
        // means the frames left the ring, not that a device answered.
        if (DiagCanRings::Instance().Tx().Count() == 0) return true;
        TransportSleep(kPumpOncePause);
        if (SteadyNs() - start >= duration.count()) return false;
    }
}

bool DeviceList::WaitForFlags(TpSession& session, DeviceEntry& entry, uint32_t mask, uint32_t pollUs,
                              bool logOnFailure, std::chrono::nanoseconds timeout) {
    const int64_t limit = std::max(timeout, kMinFlagWait).count();
    // Cleared before the first pass, otherwise a bit left by an earlier reply would end the wait
    // at once.
    ChangeFlags(entry, 0, mask);
    const int64_t start = SteadyNs();
    do {
        Pass(session);
        if (pollUs > 0) TransportSleep(std::chrono::microseconds(pollUs));
        // Part of the mask is not enough: with 0x6 awaited and only 0x2 set, the loop goes on.
        if ((entry.replyFlags & mask) == mask) return true;
    } while (SteadyNs() - start < limit);
    if (logOnFailure) {
        DiagLog::Logf(kLogTransport, "diag", "TP failed, device was: %s Flags to set were: %d,  Flags actually set were: %d",
                      EntryText(entry.name).c_str(), static_cast<int>(mask), static_cast<int>(entry.replyFlags & mask));
    }
    return false;
}

void DeviceList::ReceiveCallback(const char* bus, uint32_t arbId, const uint8_t* bytes, uint16_t length,
                                 void* context) {
    static_cast<DeviceList*>(context)->OnReply(bus, arbId, bytes, length);
}

void DeviceList::RefreshBusList() {
    std::vector<DeviceInventory*> inventories;
    {
        const std::vector<std::string> buses = platform::can::GetCANbusList();
        std::lock_guard<std::mutex> lock(inventoriesMutex_);
        for (const std::string& bus : buses) {
            if (inventories_.find(bus) == inventories_.end()) {
                inventories_.emplace(bus, std::make_unique<DeviceInventory>(bus));
            }
        }
        // Takes in buses the platform no longer lists; the plain pointers stay good after the lock
        // because inventories are never removed.
        for (auto& [bus, inventory] : inventories_) inventories.push_back(inventory.get());
    }
    // Ticked outside the map's mutex: look-ups wait only for an inventory's own maps.
    for (DeviceInventory* inventory : inventories) inventory->Tick();
}

DeviceInventory* DeviceList::FindInventory(const std::string& bus) {
    std::lock_guard<std::mutex> lock(inventoriesMutex_);
    const auto found = inventories_.find(bus);
    return found == inventories_.end() ? nullptr : found->second.get();
}

std::vector<std::string> DeviceList::InventoryBuses() const {
    std::lock_guard<std::mutex> lock(inventoriesMutex_);
    std::vector<std::string> buses;
    for (const auto& [bus, inventory] : inventories_) buses.push_back(bus);
    return buses;
}

// Zero without an inventory, and then tpBaseId is left unwritten.
int DeviceList::LookupReal(const std::string& bus, uint32_t keyId, uint32_t* tpBaseId) {
    DeviceInventory* inventory = FindInventory(bus);
    return inventory == nullptr ? 0 : inventory->LookupReal(keyId, tpBaseId);
}

int DeviceList::CountReal(const std::string& bus, uint32_t keyId) {
    DeviceInventory* inventory = FindInventory(bus);
    return inventory == nullptr ? 0 : inventory->CountReal(keyId);
}

bool DeviceList::MapDynamic(const std::string& bus, uint32_t id, uint32_t* realId) {
    DeviceInventory* inventory = FindInventory(bus);
    return inventory != nullptr && inventory->MapDynamic(id, realId);
}

// A poll asked for before the bus has an inventory is dropped, not kept for later.
void DeviceList::RequestPoll(const std::string& bus, bool force) {
    if (DeviceInventory* inventory = FindInventory(bus)) inventory->RequestPoll(force);
}

void DeviceList::RequestRepoll(const std::string& bus, bool force) {
    if (DeviceInventory* inventory = FindInventory(bus)) inventory->RequestRepoll(force);
}

void DeviceList::Rekey(const std::string& bus, uint32_t oldRealId, uint32_t dynamicKey, uint32_t newRealId) {
    if (DeviceInventory* inventory = FindInventory(bus)) inventory->Rekey(oldRealId, dynamicKey, newRealId);
}

void DeviceList::ClearReady(const std::string& bus) {
    if (DeviceInventory* inventory = FindInventory(bus)) inventory->ClearReady();
}

int DeviceList::WaitReady(const std::string& bus, int timeoutMs) {
    DeviceInventory* inventory = FindInventory(bus);
    // A bus without an inventory answers -1 at once, without using up the timeout.
    return inventory == nullptr ? -1 : inventory->WaitReady(timeoutMs);
}

}  // namespace zorv::aldrith::diagnostics
