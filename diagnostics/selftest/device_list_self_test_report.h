#pragma once

// A self-test report without the device list around it: given the device's record (or none), it
// listens to the device's status frames on the diagnostic rings, formats them and frames the body
// with the header, the failure help and the footer. The device list finds the record, copies the
// text out and puts its own settings back (device_list_self_test.cpp).

#include <string>

#include "diagnostics/transport/diag_can_rings.h"

namespace zorv::aldrith::diagnostics {

struct DeviceRecord;

struct SelfTestReport {
    int result = 0;
    std::string text;
};

// record null: the not-found report (-101). deviceName is the requesting entry's name,
// busAdapterName what the platform calls the adapter of the device's bus. Leaves the class's
// stream open; the caller closes it.
SelfTestReport ComposeSelfTestReport(DiagCanRings& rings, const DeviceRecord* record, const std::string& deviceName,
                                     const std::string& busAdapterName);

// The class section: opens the class's stream, collects, unpacks and formats. -125 for a class
// without a collector; otherwise the formatter's result.
int WriteSelfTestSection(DiagCanRings& rings, const DeviceRecord& record, std::ostream& report);

}  // namespace zorv::aldrith::diagnostics
