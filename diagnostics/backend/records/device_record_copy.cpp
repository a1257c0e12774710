/*
 * Filters the device map down to records fit to show and copies their public entries into a
 * caller's array. A null array yields 0, so it cannot be used to ask for the count.
 */
#include "diagnostics/backend/records/device_record_copy.h"

#include "diagnostics/backend/records/device_record_status.h"
#include "diagnostics/backend/reply_flags.h"

namespace zorv::aldrith::diagnostics {

bool IsListed(const DeviceRecord& record) {
    return !IsStale(record) && HasFlags(record, kFlagDeviceInfo | kFlagQuery) && record.entry.keyId != 0;
}

uint32_t CopyDeviceEntries(const DeviceMap& devices, DeviceEntry* entries, uint32_t capacity) {
    uint32_t count = 0;
    if (entries == nullptr) return 0;
    for (const auto& [bus, records] : devices) {
        for (const auto& [key, record] : records) {
            // Checked before the listing test; unlisted records use no slot.
            if (count >= capacity) return count;
            if (IsListed(record)) entries[count++] = record.entry;
        }
    }
    return count;
}

}  // namespace zorv::aldrith::diagnostics
