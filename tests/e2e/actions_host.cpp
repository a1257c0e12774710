// The product's diagnostics server (through its exports) on a given port with simulated devices of
// every kind on the simulated bus, found and listed by the server's own backend:
//   actions_host <port>
// Devices: MorvoQRK 3, PellanTVK 4, MorvoZD 7, Vortisk 1, TirrelIMU 2, TirrelIMU 5 (the second IMU
// model, "Tirrel2" = 1) and MorvoQRK 9, which never answers a config read. Prints "ready", then
// answers on standard input:
//   "physics <kind> <n> <name>"          -> "physics <name> <value>" (-99999 when unknown)
//   "input <kind> <n> <name> <value>"    -> "input <status>"
//   "setunit <n> <unit> <coefficient>"   -> "setunit <status>" (the encoder's C API, per second)
//   "getunit <n>"                        -> "getunit <status> <coefficient> <unit>"
//   "seen <hex ID>"                      -> "seen <count> <hex data of the last>": frames of that ID
//                                           the IMU library was shown
//   "kp <kind> <n> <value>"              -> "kp <status>": c_MotController_Config_kP, slot 0
//   "cset <kind> <n> <param> <ordinal> <value>" -> "cset <status>": the family's ConfigSetParameter
//   "cget <kind> <n> <param> <ordinal>"  -> "cget <status> <value>": the family's ConfigGetParameter
// The C API calls of a motor controller create its object first (which creates its simulated device
// afresh); those of an IMU reach the running device.
// and serves until standard input ends.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "platform/sim/sim_platform.h"
#include "protocol/diag_transport.h"
#include "sim/sim_test_hooks.h"
#include "zorv_aldrith/diagnostics.h"
#include "zorv_aldrith/mot_controller.h"
#include "zorv_aldrith/tirrel_imu.h"
#include "zorv_aldrith/vortisk.h"
#include "host_line.h"

namespace platform = zorv::aldrith::platform;
using platform::DeviceType;

namespace {

constexpr int32_t kConfigTimeoutMs = 500;
constexpr int32_t kPerSecond = 1;

const std::map<std::string, DeviceType> kKinds = {
    {"MorvoQRK", DeviceType::MorvoQRK}, {"PellanTVK", DeviceType::PellanTVK}, {"MorvoZD", DeviceType::MorvoZD},
    {"Vortisk", DeviceType::Vortisk},   {"TirrelIMU", DeviceType::TirrelIMU},
};

struct Device {
    DeviceType kind;
    int number;
};
constexpr Device kDevices[] = {{DeviceType::MorvoQRK, 3}, {DeviceType::PellanTVK, 4}, {DeviceType::MorvoZD, 7},
                               {DeviceType::Vortisk, 1},  {DeviceType::TirrelIMU, 2}, {DeviceType::TirrelIMU, 5},
                               {DeviceType::MorvoQRK, 9}};
constexpr Device kSecondImuModel{DeviceType::TirrelIMU, 5};

// The C API object of a motor controller or IMU, made on first use.
class ConfigObjects {
public:
    // Null for a kind without config calls here.
    void* Of(DeviceType kind, int number) {
        void*& handle = handles_[{kind, number}];
        if (handle != nullptr) return handle;
        switch (kind) {
            case DeviceType::MorvoQRK:
                return handle = c_MotController_Create2(number, "Morvo QRK", "");
            case DeviceType::PellanTVK:
                return handle = c_MotController_Create2(number, "Pellan TVK", "");
            case DeviceType::MorvoZD:
                return handle = c_MotController_Create2(number, "Morvo ZD", "");
            case DeviceType::TirrelIMU:
                return handle = c_TirrelIMU_Create1(number, "v2", "");
            default:
                return nullptr;
        }
    }
    int Set(DeviceType kind, int number, int param, int ordinal, double value) {
        void* const h = Of(kind, number);
        if (h == nullptr) return -601;
        return kind == DeviceType::TirrelIMU ? c_TirrelIMU_ConfigSetParameter(h, param, 0, ordinal, kConfigTimeoutMs, value)
                                             : c_MotController_ConfigSetParameter(h, param, 0, ordinal, kConfigTimeoutMs, value);
    }
    int Get(DeviceType kind, int number, int param, int ordinal, double& value) {
        void* const h = Of(kind, number);
        if (h == nullptr) return -601;
        return kind == DeviceType::TirrelIMU ? c_TirrelIMU_ConfigGetParameter(h, param, &value, ordinal, kConfigTimeoutMs)
                                             : c_MotController_ConfigGetParameter(h, param, &value, ordinal, kConfigTimeoutMs);
    }

private:
    std::map<std::pair<DeviceType, int>, void*> handles_;
};
constexpr Device kNoConfigRead{DeviceType::MorvoQRK, 9};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <port>\n", argv[0]);
        return 2;
    }
    for (const Device& d : kDevices) {
        if (platform::SimCreate(d.kind, d.number) != 0) return 1;
    }
    if (platform::SimSetPhysicsInput(kSecondImuModel.kind, kSecondImuModel.number, "Tirrel2", 1) != 0) return 1;
    if (platform::SimSetPhysicsInput(kNoConfigRead.kind, kNoConfigRead.number, "IgnoreDiagOp",
                                     zorv::aldrith::protocol::diag::kOpConfigRead) != 0) {
        return 1;
    }
    ZorvSimTirrelIMU_TestHooks()->StartRecording();
    c_Aldrith_Diagnostics_SetSecondsToStart(0);
    c_Aldrith_Diagnostics_Create1(std::atoi(argv[1]));
    std::map<int, void*> encoders;
    ConfigObjects configObjects;
    HostLine() << "ready";

    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "physics" || command == "input") {
            std::string kind, name;
            int number = 0;
            words >> kind >> number >> name;
            const auto found = kKinds.find(kind);
            if (found == kKinds.end()) {
                HostLine() << "unknown " << line;
                continue;
            }
            if (command == "physics") {
                double value = 0;
                const int status = platform::SimGetPhysicsValue(found->second, number, name, value);
                HostLine() << "physics " << name << " " << (status == 0 ? value : -99999);
            } else {
                double value = 0;
                words >> value;
                HostLine() << "input " << platform::SimSetPhysicsInput(found->second, number, name, value);
            }
        } else if (command == "setunit" || command == "getunit") {
            int number = 0;
            words >> number;
            void*& handle = encoders[number];
            if (handle == nullptr) handle = c_Vortisk_Create1(number, "");
            if (command == "setunit") {
                std::string unit;
                double coefficient = 0;
                words >> unit >> coefficient;
                HostLine() << "setunit "
                           << c_Vortisk_ConfigFeedbackCoefficient(handle, unit.c_str(), kPerSecond, kConfigTimeoutMs,
                                                                  coefficient);
            } else {
                double coefficient = 0;
                char unit[64] = {};
                int32_t length = 0;
                int status = c_Vortisk_ConfigGetFeedbackCoefficient(handle, &coefficient, kConfigTimeoutMs);
                if (status == 0) {
                    status = c_Vortisk_ConfigGetFeedbackUnitString(handle, unit, sizeof unit, &length, kConfigTimeoutMs);
                }
                std::cout.precision(17);
                HostLine() << "getunit " << status << " " << coefficient << " " << unit;
            }
        } else if (command == "seen") {
            uint32_t id = 0;
            words >> std::hex >> id;
            size_t count = 0;
            std::ostringstream data;
            for (const auto& e : ZorvSimTirrelIMU_TestHooks()->Events()) {
                if (e.kind != zorv::aldrith::sim::RecordedEvent::Kind::FrameFromRobot || e.arbId != id) continue;
                ++count;
                data.str("");
                for (uint8_t b : e.data) data << std::hex << (b < 16 ? "0" : "") << int{b};
            }
            HostLine() << "seen " << count << " " << (count ? data.str() : "-");
        } else if (command == "kp" || command == "cset" || command == "cget") {
            std::string kind;
            int number = 0;
            words >> kind >> number;
            const auto found = kKinds.find(kind);
            if (found == kKinds.end()) {
                HostLine() << "unknown " << line;
                continue;
            }
            if (command == "kp") {
                double value = 0;
                words >> value;
                void* const h = configObjects.Of(found->second, number);
                HostLine() << "kp " << (h == nullptr ? -601 : c_MotController_Config_kP(h, 0, kConfigTimeoutMs, value));
                continue;
            }
            int param = 0;
            int ordinal = 0;
            words >> param >> ordinal;
            double value = 0;
            if (command == "cset") {
                words >> value;
                HostLine() << "cset " << configObjects.Set(found->second, number, param, ordinal, value);
            } else {
                const int status = configObjects.Get(found->second, number, param, ordinal, value);
                std::cout.precision(17);
                HostLine() << "cget " << status << " " << value;
            }
        } else {
            HostLine() << "unknown " << line;
        }
    }
    return 0;
}
