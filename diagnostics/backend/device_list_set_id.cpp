// Set ID: the device takes a new device number in two steps (request, then confirmation). For a
// device the inventory has claimed, its record, its claim and a tracked twin move to the new key in
// between, so the confirmation's reply already finds the record under the number it now answers
// for; a device without a claim still answers from its old number, so its record moves after.

#include <algorithm>
#include <mutex>
#include <string>

#include "diagnostics/backend/device_list.h"
#include "diagnostics/backend/device_list_command_scope.h"
#include "diagnostics/backend/diag_error_code.h"
#include "diagnostics/backend/diag_requests.h"
#include "diagnostics/backend/records/device_info.h"
#include "diagnostics/backend/reply_flags.h"
#include "diagnostics/transport/transport_sleep.h"
#include "protocol/arbitration_id.h"
#include "protocol/diag_transport.h"

namespace zorv::aldrith::diagnostics {
namespace {

namespace wire = protocol::diag;
using namespace std::chrono_literals;

constexpr uint16_t kBufferSize = 10;
constexpr uint32_t kMaxDeviceNumber = 62;
constexpr uint8_t kSetIdNoMode = 0x00;
constexpr uint8_t kSetIdPending = 0xFF;
// The device needs this long before it takes the confirmation.
constexpr auto kConfirmPause = 333ms;
// Bits a new number replaces in a key: the device number and the API index.
constexpr uint32_t kKeyNumberBits = protocol::arbid::kApiIndexMask | protocol::arbid::kDeviceNumberMask;

uint32_t KeyWithNumber(uint32_t key, uint32_t number) { return (key & ~kKeyNumberBits) | number; }

}  // namespace

bool DeviceList::MoveRecord(const std::string& bus, uint32_t from, uint32_t to) {
    std::lock_guard<std::mutex> lock(recordsMutex_);
    const auto records = devices_.find(bus);
    if (records == devices_.end()) return false;
    auto node = records->second.extract(from);
    if (node.empty()) return false;
    if (from == to) {
        records->second.insert(std::move(node));
        return true;
    }
    records->second.erase(to);
    node.key() = to;
    node.mapped().entry.keyId = to;
    records->second.insert(std::move(node));  // the record keeps its address
    return true;
}

uint32_t DeviceList::RekeyRecord(const DeviceEntry& entry, uint32_t newDeviceNumber) {
    const uint32_t oldKey = entry.keyId;
    MoveRecord(EntryText(entry.busName), oldKey, KeyWithNumber(oldKey, newDeviceNumber));
    return oldKey;
}

int DeviceList::SetDeviceId(DeviceEntry& entry, uint32_t newDeviceNumber) {
    CommandScope scope(*this, entry);
    const std::string bus = EntryText(entry.busName);
    DeviceRecord* record = FindRecord(bus, entry.keyId);
    if (record == nullptr) return ZORV_DI_InvalidDeviceSpec;
    if (HasFlags(*record, kFlagTracked)) return ZORV_DI_GadgeteerDeviceNoSetId;

    uint32_t tpBaseId = 0;
    const int claims = LookupReal(bus, record->entry.keyId, &tpBaseId);
    if (claims > 0) record->entry.tpBaseId = tpBaseId;
    if (newDeviceNumber > kMaxDeviceNumber) return ZORV_DI_NodeIsInvalid;

    SetTaskState(kTaskCommand);
    TpSession session;
    uint8_t buffer[kBufferSize];
    if (const int result = OpenCommandSession(session, *record, buffer, sizeof buffer); result != 0) return result;
    scope.DeviceChanged();

    const uint8_t request[] = {diag_requests::kSetId.op, kSetIdNoMode, static_cast<uint8_t>(newDeviceNumber),
                               kSetIdPending};
    bool asked = false;
    for (int attempt = 0; attempt < diag_requests::kSetId.tries && !asked; ++attempt) {
        asked = AskWith(session, *record, diag_requests::kSetId, request, sizeof request);
    }
    if (!asked) return ZORV_DI_CouldNotReqSetId;

    const uint32_t oldKey = record->entry.keyId;
    const uint32_t newKey = KeyWithNumber(oldKey, newDeviceNumber);
    if (claims >= 1) {
        RekeyRecord(record->entry, newDeviceNumber);
        Rekey(bus, oldKey, record->entry.tpBaseId, newKey);
        if (FindTrackedRecord(bus, oldKey) != nullptr) MoveRecord(bus, TrackedKeyOf(oldKey), TrackedKeyOf(newKey));
    } else {
        // Without an inventory claim the session is re-opened by hand: replies still come from the
        // old number, the confirmation goes to the new one.
        session.Init(buffer, sizeof buffer, wire::kRealNumberSecondaryRxId,
                     protocol::arbid::WithApiPart(oldKey, wire::kDiscoveryReplyPart),
                     protocol::arbid::WithApiPart(newKey, wire::kTpRealRequestPart),
                     static_cast<uint8_t>(std::clamp(separationTimePace_, 0, 255)));
        RestartTicks();
    }

    TransportSleep(kConfirmPause);
    const bool confirmed = Ask(session, *record, diag_requests::kSetIdConfirm);
    // The confirmation's reply comes from the old number, and replies find their record by the
    // number they come from: without a claim the record moves only once the device has confirmed.
    if (claims == 0 && confirmed) RekeyRecord(record->entry, newDeviceNumber);
    if (claims > 1) {
        // Several devices shared the old number: the inventory sorts out which one moved.
        RequestPoll(bus, true);
        return confirmed ? ZORV_DI_OKAY : ZORV_DI_CouldNotConfirmId;
    }
    if (!confirmed) return ZORV_DI_CouldNotConfirmId;
    std::lock_guard<std::mutex> lock(recordsMutex_);
    BuildName(*record);
    entry = record->entry;
    return ZORV_DI_OKAY;
}

}  // namespace zorv::aldrith::diagnostics
