// The JSON front end with one simulated motor controller (MorvoQRK, device number 3) on the
// simulated bus and listed by hand, so that "control" and "plot" reach a device that answers.
// Prints "port <n>", then answers on standard input:
//   "physics <name>" -> "physics <name> <value>"
//   "frames"         -> "frames <n>": diagnostic control frames the device was shown so far
//   "simms"          -> "simms <n>": milliseconds of its own time the device has run so far
// and serves until standard input ends.
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "diagnostics/backend/device_entry.h"
#include "diagnostics/http/json_server.h"
#include "platform/sim/sim_platform.h"
#include "sim/sim_test_hooks.h"
#include "host_line.h"

using zorv::aldrith::diagnostics::DeviceEntry;
using zorv::aldrith::diagnostics::JsonServer;
using zorv::aldrith::diagnostics::SetEntryText;
namespace platform = zorv::aldrith::platform;

namespace {

constexpr int kNumber = 3;
constexpr uint32_t kDiagnosticControlId = 0x0204'0200 | kNumber;

size_t DiagnosticControlFramesSeen() {
    size_t n = 0;
    for (const auto& e : ZorvSimMorvoQRK_TestHooks()->Events()) {
        if (e.kind == zorv::aldrith::sim::RecordedEvent::Kind::FrameFromRobot && e.arbId == kDiagnosticControlId) ++n;
    }
    return n;
}

int64_t SimulatedMsRun() {
    int64_t ms = 0;
    for (const auto& e : ZorvSimMorvoQRK_TestHooks()->Events()) {
        if (e.kind == zorv::aldrith::sim::RecordedEvent::Kind::Update && e.deviceNumber == kNumber) ms += e.elapsedMs;
    }
    return ms;
}

}  // namespace

int main() {
    if (platform::SimCreate(platform::DeviceType::MorvoQRK, kNumber) != 0) return 1;
    ZorvSimMorvoQRK_TestHooks()->StartRecording();
    static JsonServer* const server = new JsonServer();  // lives until the process ends, like the real one
    DeviceEntry device{};
    device.keyId = 0x0204'0000 | kNumber;
    SetEntryText(device.name, "MorvoQRK (Device ID 3)");
    SetEntryText(device.model, "MorvoQRK");
    device.SupportsConfigs = 1;
    server->RefreshDevices(&device, 1, -1.0);
    if (server->Setup(0) != 0) return 1;
    HostLine() << "port " << server->BoundPort();
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "physics") {
            std::string name;
            words >> name;
            double value = 0;
            const int status = platform::SimGetPhysicsValue(platform::DeviceType::MorvoQRK, kNumber, name, value);
            HostLine() << "physics " << name << " " << (status == 0 ? value : -99999);
        } else if (command == "frames") {
            HostLine() << "frames " << DiagnosticControlFramesSeen();
        } else if (command == "simms") {
            HostLine() << "simms " << SimulatedMsRun();
        } else {
            HostLine() << "unknown " << line;
        }
    }
    server->StopWorkers();
    server->Close();
    return 0;
}
