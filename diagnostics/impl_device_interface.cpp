#include "diagnostics/impl_device_interface.h"

int ImplDeviceInterface::RefreshDevices(zorv::aldrith::platform::Event& /*stopEvent*/) { return 0; }

int ImplDeviceInterface::GetDevices(zorv::aldrith::diagnostics::DeviceEntry* /*entries*/, uint32_t /*capacity*/) {
    return 0;
}

int ImplDeviceInterface::Stop() { return 0; }
