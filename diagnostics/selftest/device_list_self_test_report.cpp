/*
 * Builds the whole self-test text in a string stream and returns it with a result code. A known
 * record gets the header and then the class section, which looks up the row, opens its stream,
 * collects frames into slots, unpacks them into frame pointers and hands those to the row's
 * formatter. The result of that section decides whether failure help follows; the general footer
 * is written either way.
 */
#include "diagnostics/selftest/device_list_self_test_report.h"

#include <array>
#include <sstream>

#include "diagnostics/backend/diag_error_code.h"
#include "diagnostics/backend/records/device_record.h"
#include "diagnostics/selftest/device_list_self_test_classes.h"
#include "diagnostics/selftest/device_list_self_test_collector.h"
#include "diagnostics/selftest/device_list_self_test_texts.h"

namespace zorv::aldrith::diagnostics {
namespace {

selftest::SelfTestDevice SelfTestDeviceOf(const DeviceRecord& record) {
    selftest::SelfTestDevice device;
    device.firmwareMajor = record.firmwareMajor;
    device.firmwareMinor = record.firmwareMinor;
    device.idWord = record.entry.keyId;
    device.model = EntryText(record.entry.model);
    // Only the address is kept, so the record must outlive the returned device.
    device.configImage = &record.configImage;
    return device;
}

}  // namespace

int WriteSelfTestSection(DiagCanRings& rings, const DeviceRecord& record, std::ostream& report) {
    const SelfTestClassRow* row = FindSelfTestClass(record);
    if (row == nullptr) return ZORV_DI_FeatureNotSupported;

    const uint32_t idWord = record.entry.keyId;
    const int deviceNumber = static_cast<int>(protocol::arbid::DeviceNumber(idWord));
    // The family test comes first, so HasIntegratedSensor is asked only for motor controllers and
    // other classes pass false.
    const bool integratedSensor = row->family == SnapshotFamily::kMotorController && HasIntegratedSensor(record);
    rings.OpenStream(EntryText(record.entry.busName).c_str(), row->streamKind, static_cast<uint32_t>(deviceNumber));

    // The row's apiParts must not exceed kMaxSelfTestSlots, since first() below needs that many
    // elements.
    std::array<StatusFrameSlot, kMaxSelfTestSlots> storage{};
    const std::span<StatusFrameSlot> slots = std::span(storage).first(row->apiParts.size());
    // The round count is dropped; frames that never came are left for the formatter to judge.
    CollectStatusFrames(rings, *row, idWord, integratedSensor, slots);

    std::array<const uint8_t*, kMaxSelfTestSlots> frames{};
    const std::span<const uint8_t*> framePointers = std::span(frames).first(slots.size());
    UnpackStatusSnapshot(row->family, deviceNumber, slots, framePointers);
    const int result = row->format(report, framePointers, SelfTestDeviceOf(record), integratedSensor);
    // The class footer goes only under a good body. On failure, whatever the formatter already
    // wrote stays in the report.
    if (result == ZORV_DI_OKAY) report << '\n' << row->footer << '\n';
    return result;
}

SelfTestReport ComposeSelfTestReport(DiagCanRings& rings, const DeviceRecord* record, const std::string& deviceName,
                                     const std::string& busAdapterName) {
    std::ostringstream report;
    SelfTestReport out;
    if (record == nullptr) {
        out.result = ZORV_DI_InvalidDeviceSpec;
    } else {
        WriteSelfTestHeader(report, busAdapterName);
        out.result = WriteSelfTestSection(rings, *record, report);
    }
    // Failure help comes after any partial body. With a null record it is the first text in the
    // report, as no header was written.
    if (out.result != ZORV_DI_OKAY) WriteSelfTestFailure(report, out.result, deviceName);
    WriteSelfTestFooter(report);
    out.text = report.str();
    return out;
}

}  // namespace zorv::aldrith::diagnostics
