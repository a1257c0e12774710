// The device list's self-test report: the record of the entry, the report around its status
// frames, the text copied into the caller's buffer, and the device list put back in the state the
// next refresh expects after the diagnostic stream served status frames instead of transport work.

#include <string>

#include "diagnostics/backend/device_list.h"
#include "diagnostics/backend/reply_flags.h"
#include "diagnostics/selftest/device_list_self_test_report.h"
#include "diagnostics/selftest/device_list_self_test_texts.h"
#include "diagnostics/transport/diag_can_rings.h"
#include "platform/can/can_comm.h"

namespace zorv::aldrith::diagnostics {

int DeviceList::BuildSelfTestReport(const DeviceEntry& entry, char* out, int outSize) {
    const std::string bus = EntryText(entry.busName);
    const DeviceRecord* record = FindRecord(bus, entry.keyId);
    const std::string adapter = record != nullptr ? platform::can::GetBusquillDevName(bus.c_str()) : std::string();
    DiagCanRings& rings = DiagCanRings::Instance();
    const SelfTestReport report = ComposeSelfTestReport(rings, record, EntryText(entry.name), adapter);
    CopyReportText(report.text, out, outSize);

    rings.CloseStream();
    // Every transport session after this one starts at full speed.
    separationTimePace_ = 0;
    stepDelayPaceUs_ = 0;
    // Devices whose leave-bootloader reply came are opened afresh by the next refresh. They keep
    // their device information meanwhile: that reply stays set for good once a device has been
    // flashed, and without it every later report would drop such a device from the list until a
    // refresh had read it again. One that no longer answers loses it at that refresh's open.
    std::lock_guard<std::mutex> lock(recordsMutex_);
    for (auto& [busName, records] : devices_) {
        for (auto& [key, held] : records) {
            DeviceEntry& e = held.entry;
            if (IsDiagManufacturer(e.keyId) && (e.replyFlags & kFlagLeaveBootloader) != 0) {
                e.replyFlags &= ~kFlagEnterBootloader;
                e.linkFlags &= ~kLinkBits;
            }
        }
    }
    return report.result;
}

}  // namespace zorv::aldrith::diagnostics
