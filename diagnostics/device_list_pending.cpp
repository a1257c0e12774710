// Stand-ins for the device list's field upgrade and self-test report until they are built.

#include "diagnostics/device_list.h"
#include "diagnostics/diag_error_code.h"

namespace zorv::aldrith::diagnostics {

int DeviceList::FieldUpgradeEntry(DeviceEntry& /*entry*/, const uint8_t* /*bytes*/, uint32_t /*size*/,
                                  char* /*message*/, uint32_t /*capacity*/) {
    return ZORV_DI_NotImplemented;
}

void DeviceList::GetUpgradeProgress(uint32_t& percent, bool& inProgress) const {
    const int state = upgradeState_.load();
    inProgress = state >= 3 && state <= 5;
    percent = inProgress ? upgradePercent_.load() : (state > 7 ? 100 : 0);
}

int DeviceList::BuildSelfTestReport(const DeviceEntry& /*entry*/, char* /*out*/, int /*outSize*/) {
    return ZORV_DI_NotImplemented;
}

}  // namespace zorv::aldrith::diagnostics
