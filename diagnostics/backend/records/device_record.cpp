/*
 * Builds a new record around its identity, storing the record number both in the record and in its
 * public entry.
 */
#include "diagnostics/backend/records/device_record.h"

namespace zorv::aldrith::diagnostics {

DeviceRecord::DeviceRecord(uint32_t number, const std::string& busName, uint32_t keyId, uint32_t tpBaseId)
    : recordNumber(number) {
    entry.keyId = keyId;
    entry.recordNumber = number;
    entry.tpBaseId = tpBaseId;
    SetEntryText(entry.busName, busName);
}

}  // namespace zorv::aldrith::diagnostics
