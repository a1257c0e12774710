// The diagnostics front end alone, serving a fixed device list on a port the kernel picks: the
// requests that need a device found on the bus are shown with it. Prints "port <n>" and serves
// until standard input ends.
#include <iostream>
#include <string>

#include "diagnostics/device_entry.h"
#include "diagnostics/json_server.h"

using zorv::aldrith::diagnostics::DeviceEntry;
using zorv::aldrith::diagnostics::JsonServer;
using zorv::aldrith::diagnostics::SetEntryText;

int main() {
    static JsonServer* const server = new JsonServer();  // lives until the process ends, like the real one
    DeviceEntry device{};
    device.keyId = 0x0204'0003;
    SetEntryText(device.name, "Morvo QRK (Device ID 3)");
    SetEntryText(device.model, "Morvo QRK");
    SetEntryText(device.firmwareVersion, "4.1");
    SetEntryText(device.vendor, "Zorvane Dynamics");
    device.SupportsConfigs = 1;
    server->RefreshDevices(&device, 1, -1.0);
    if (server->Setup(0) != 0) return 1;
    std::cout << "port " << server->BoundPort() << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
    }
    server->Close();
    return 0;
}
