/*
 * Answers the server's device calls with 0 and does nothing else, so entries stays unwritten.
 */
#include "diagnostics/impl_device_interface.h"

int ImplDeviceInterface::RefreshDevices(const zorv::aldrith::platform::Worker& /*worker*/) { return 0; }

int ImplDeviceInterface::GetDevices(zorv::aldrith::diagnostics::DeviceEntry* /*entries*/, uint32_t /*capacity*/) {
    return 0;
}

int ImplDeviceInterface::Stop() { return 0; }
