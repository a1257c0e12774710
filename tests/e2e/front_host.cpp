// The diagnostics front end alone, serving a fixed device list on a port the kernel picks: the
// requests that need a device found on the bus are shown with it. Prints "port <n>" and serves
// until standard input ends.
//   front_host [header_ms=<n>] [body_base_ms=<n>] [body_rate=<bytes/s>] [body_gap_ms=<n>]
//              [max_connections=<n>] [per_peer=<n>]
// The options change the server's limits, so that a test sees its deadlines pass in seconds.
#include <cstdlib>
#include <iostream>
#include <string>

#include "diagnostics/backend/device_entry.h"
#include "diagnostics/http/json_server.h"
#include "host_line.h"

using zorv::aldrith::diagnostics::DeviceEntry;
using zorv::aldrith::diagnostics::JsonServer;
using zorv::aldrith::diagnostics::SetEntryText;
using zorv::aldrith::networking::TCPServer;

namespace {

bool ApplyOption(const std::string& option, TCPServer::Limits& limits) {
    const std::size_t equals = option.find('=');
    if (equals == std::string::npos) return false;
    const std::string key = option.substr(0, equals);
    const long long value = std::atoll(option.c_str() + equals + 1);
    if (key == "header_ms") {
        limits.request.headerDeadlineMs = value;
    } else if (key == "body_base_ms") {
        limits.request.bodyPace.graceMs = value;
    } else if (key == "body_gap_ms") {
        limits.request.maxBodyGapMs = value;
    } else if (key == "body_rate") {
        limits.request.bodyPace.minBytesPerSecond = static_cast<uint64_t>(value);
    } else if (key == "max_connections") {
        limits.connections.maxConnections = static_cast<std::size_t>(value);
    } else if (key == "per_peer") {
        limits.connections.maxPerPeer = static_cast<std::size_t>(value);
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    TCPServer::Limits limits;
    for (int i = 1; i < argc; ++i) {
        if (!ApplyOption(argv[i], limits)) {
            std::cerr << "unknown option " << argv[i] << std::endl;
            return 2;
        }
    }
    static JsonServer* const server = new JsonServer();  // lives until the process ends, like the real one
    DeviceEntry device{};
    device.keyId = 0x0204'0003;
    SetEntryText(device.name, "Morvo QRK (Device ID 3)");
    SetEntryText(device.model, "Morvo QRK");
    SetEntryText(device.firmwareVersion, "4.1");
    SetEntryText(device.vendor, "Zorvane Dynamics");
    device.SupportsConfigs = 1;
    server->RefreshDevices(&device, 1, -1.0);
    server->SetLimits(limits);
    if (server->Setup(0) != 0) return 1;
    HostLine() << "port " << server->BoundPort();
    for (std::string line; std::getline(std::cin, line);) {
    }
    server->Close();
    return 0;
}
