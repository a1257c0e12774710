// The diagnostics server with one motor controller (MorvoQRK, device number 3), created through the
// C API as a robot program creates it, so its simulated device is on the simulated bus; the server's
// own device refresh finds it, so that "fieldupgrade" runs against the device's bootloader. Started
// as: upgrade_host <port>. Prints "ready", then answers on standard input:
//   "firmware"               -> "firmware <result> <version>": c_MotController_GetFirmwareVersion
//   "physics <name>"         -> "physics <name> <value>" (-99999 when the device has no such value)
//   "input <name> <value>"   -> "input <name> <status>"
//   "stopbackend"            -> "stopbackend <result>": the backend's own thread stops
//   "inventory"              -> "inventory <state>": the state of the bus's device inventory (-99
//                               while there is none)
// End of input ends the program normally, so the library's exit handler runs.
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>

#include "diagnostics/backend/device_backend.h"
#include "diagnostics/transport/device_inventory.h"
#include "platform/sim/sim_platform.h"
#include "zorv_aldrith/diagnostics.h"
#include "zorv_aldrith/mot_controller.h"
#include "host_line.h"

namespace platform = zorv::aldrith::platform;
namespace diagnostics = zorv::aldrith::diagnostics;

namespace {

// The simulated bus has one name, the empty one.
int InventoryState() {
    diagnostics::DeviceBackend* const backend = diagnostics::DeviceBackend::GetInstance();
    const diagnostics::DeviceInventory* const inventory =
        backend == nullptr ? nullptr : backend->Devices().FindInventory("");
    return inventory == nullptr ? -99 : inventory->CurrentState();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <port>" << std::endl;
        return 2;
    }
    constexpr int kNumber = 3;
    // The server first, on the given port: the controller's library start then finds it.
    const int32_t port = std::atoi(argv[1]);
    c_Aldrith_Diagnostics_Create1(port);
    c_Aldrith_Diagnostics_SetSecondsToStart(0);
    void* const controller = c_MotController_Create2(kNumber, "Morvo QRK", "");
    if (controller == nullptr) return 1;
    std::cout << std::setprecision(17);
    HostLine() << "ready";

    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream words(line);
        std::string command;
        std::string name;
        words >> command >> name;
        if (command == "physics") {
            double value = 0;
            const int status = platform::SimGetPhysicsValue(platform::DeviceType::MorvoQRK, kNumber, name, value);
            HostLine() << "physics " << name << " " << (status == 0 ? value : -99999);
        } else if (command == "input") {
            double value = 0;
            words >> value;
            const int status = platform::SimSetPhysicsInput(platform::DeviceType::MorvoQRK, kNumber, name, value);
            HostLine() << "input " << name << " " << status;
        } else if (command == "firmware") {
            int32_t version = -1;
            const int32_t status = c_MotController_GetFirmwareVersion(controller, &version);
            HostLine() << "firmware " << status << " " << version;
        } else if (command == "stopbackend") {
            HostLine() << "stopbackend " << diagnostics::DeviceBackend::Stop();
        } else if (command == "inventory") {
            HostLine() << "inventory " << InventoryState();
        } else {
            HostLine() << "unknown " << line;
        }
    }
    return 0;
}
