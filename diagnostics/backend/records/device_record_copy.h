#pragma once

#include <cstdint>

#include "diagnostics/backend/device_entry.h"
#include "diagnostics/backend/records/device_record.h"

namespace zorv::aldrith::diagnostics {

// True when the record is served to the tool: not stale, identified (device information and a
// query reply came) and keyed.
bool IsListed(const DeviceRecord& record);

// Copies the entries of listed records, buses in name order and records in key order, into
// `entries` until `capacity` are copied; returns the count.
uint32_t CopyDeviceEntries(const DeviceMap& devices, DeviceEntry* entries, uint32_t capacity);

}  // namespace zorv::aldrith::diagnostics
