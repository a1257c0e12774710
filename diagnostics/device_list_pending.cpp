// Stand-ins for the device list's self-test report until it is built.

#include "diagnostics/device_list.h"
#include "diagnostics/diag_error_code.h"

namespace zorv::aldrith::diagnostics {

int DeviceList::BuildSelfTestReport(const DeviceEntry& /*entry*/, char* /*out*/, int /*outSize*/) {
    return ZORV_DI_NotImplemented;
}

}  // namespace zorv::aldrith::diagnostics
