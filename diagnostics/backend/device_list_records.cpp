// The device list's records: the map by bus and key, the receive callback that routes every
// transport reply to the record of its sender, and the copy of listed entries.

#include <optional>

#include "diagnostics/backend/device_list.h"
#include "diagnostics/backend/diag_log.h"
#include "diagnostics/backend/records/device_info.h"
#include "diagnostics/backend/records/device_record_copy.h"
#include "diagnostics/backend/records/device_record_reply.h"
#include "diagnostics/backend/records/next_id.h"
#include "diagnostics/backend/reply_flags.h"
#include "diagnostics/transport/tp_reply_id.h"
#include "protocol/diag_messages.h"
#include "protocol/diag_transport.h"

namespace zorv::aldrith::diagnostics {
namespace {

namespace wire = protocol::diag;
namespace arbid = protocol::arbid;

// The highest API class (0x3F): a device on its real number.
constexpr uint32_t kTopApiClass = arbid::ApiClass(arbid::kApiMask);

}  // namespace

// Bits in clear go first and bits in set after, so a bit named in both ends up set: replyFlags 0x5
// with set 0x1 and clear 0x4 becomes 0x1. The method takes recordsMutex_ itself, so a caller that
// already holds it would lock a non-recursive mutex twice.
void DeviceList::ChangeFlags(DeviceEntry& entry, uint32_t set, uint32_t clear) {
    std::lock_guard<std::mutex> lock(recordsMutex_);
    entry.replyFlags = (entry.replyFlags & ~clear) | set;
}

// The bus gets an entry too if it had none. tpBaseId counts only for a new record; an existing one
// comes back unchanged. The pointer outlives the lock, so it must not be used once
// MarkStaleRecords has erased the record.
DeviceRecord* DeviceList::FindOrCreateRecord(const std::string& bus, uint32_t keyId, uint32_t tpBaseId) {
    std::lock_guard<std::mutex> lock(recordsMutex_);
    BusRecords& records = devices_[bus];
    auto found = records.find(keyId);
    if (found == records.end()) {
        // The separate find keeps next_id() from being called for a key that exists, since
        // try_emplace's arguments are evaluated either way.
        found = records.try_emplace(keyId, next_id(), bus, keyId, tpBaseId).first;
    }
    return &found->second;
}

// Both levels use find rather than the index operator, so asking for an unknown bus or key adds
// nothing to the map and returns nullptr.
DeviceRecord* DeviceList::FindRecord(const std::string& bus, uint32_t keyId) {
    const auto records = devices_.find(bus);
    if (records == devices_.end()) return nullptr;
    const auto found = records->second.find(keyId);
    return found == records->second.end() ? nullptr : &found->second;
}

// An id below the top API class gives nullptr before any tracked key is derived from it.
DeviceRecord* DeviceList::FindTrackedRecord(const std::string& bus, uint32_t id) {
    if (arbid::ApiClass(id) < kTopApiClass) return nullptr;
    return FindRecord(bus, TrackedKeyOf(id));
}

uint32_t DeviceList::RecordCount() const {
    std::lock_guard<std::mutex> lock(recordsMutex_);
    uint32_t count = 0;
    for (const auto& [bus, records] : devices_) count += static_cast<uint32_t>(records.size());
    return count;
}

// The qualified name reaches the free function; unqualified, it would resolve to this member.
uint32_t DeviceList::CopyDeviceEntries(DeviceEntry* entries, uint32_t capacity) const {
    std::lock_guard<std::mutex> lock(recordsMutex_);
    return diagnostics::CopyDeviceEntries(devices_, entries, capacity);
}

// The copy is made under the lock, so no locked update can land halfway through it. On false, out
// keeps its old content.
bool DeviceList::CopyEntry(const std::string& bus, uint32_t keyId, DeviceEntry& out) const {
    std::lock_guard<std::mutex> lock(recordsMutex_);
    const auto records = devices_.find(bus);
    if (records == devices_.end()) return false;
    const auto found = records->second.find(keyId);
    if (found == records->second.end()) return false;
    out = found->second.entry;
    return true;
}

void DeviceList::OnReply(const char* bus, uint32_t arbId, const uint8_t* bytes, uint16_t length) {
    // The observer comes before every check, so it also sees empty replies and ids that are
    // dropped below.
    if (replyObserver_) replyObserver_(bus, arbId, bytes, length);
    if (bytes == nullptr || length == 0) return;
    TpIdInfo info;
    if (!ClassifyTpId(arbId, info)) return;
    const std::string busName = bus == nullptr ? std::string() : std::string(bus);

    uint32_t key = KeyOfReplyId(arbId);
    if (info.alternateChannel) {
        // The device sits on a slot: the inventory knows which real device that slot stands for.
        uint32_t mapped = 0;
        // A discovery reply names its sender, which is checked against the inventory: an unknown
        // slot asks for a poll, a slot mapped to another device asks for a repoll, and both drop
        // the reply. Other replies from an unknown slot are dropped silently.
        const bool known = MapDynamic(busName, key, &mapped);
        if (const std::optional<uint32_t> sender = DiscoverySender(bytes, length)) {
            if (!known) {
                RequestPoll(busName, false);
                return;
            }
            if (mapped != *sender) {
                RequestRepoll(busName, false);
                return;
            }
        } else if (!known) {
            return;
        }
        key = mapped;
    }

    const uint8_t code = bytes[wire::kOpAt];
    if (code == wire::kReplyDiscovery) {
        key = KeyOfReplyId(key);
        if (!IsDiagManufacturer(key)) return;
        // Only a discovery reply creates a record here; the other replies need one that exists.
        DeviceRecord* record = FindOrCreateRecord(busName, key, 0);
        ChangeFlags(record->entry, kFlagDiscovered, 0);
        return;
    }

    DeviceRecord* record = FindRecord(busName, key);
    if (record == nullptr) {
        if (code == wire::kReplyDeviceInfo) DiagLog::LogText(kLogTransport, "diag", kNoRecordForDeviceInfo);
        return;
    }
    ReplyContext context;
    context.deviceType = static_cast<uint8_t>(protocol::arbid::DeviceTypeField(arbId));
    // Asked before the records mutex is taken: the inventory has its own.
    if (code == wire::kReplyDeviceInfo) context.inventoryKnowsKey = CountReal(busName, record->entry.keyId) > 0;

    ReplyOutcome outcome;
    {
        std::lock_guard<std::mutex> lock(recordsMutex_);
        outcome = ApplyReply(*record, bytes, length, context);
    }
    // Logging waits until the lock is released.
    if (outcome == ReplyOutcome::kUnexpected) LogUnexpectedMessage(busName, arbId, bytes, length);
}

}  // namespace zorv::aldrith::diagnostics
