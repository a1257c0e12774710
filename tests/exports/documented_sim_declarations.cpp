// A C++ caller written from the documented declarations of the namespaced simulation exports, with
// no header of the library: it links only if the library exports these exact signatures, the
// platform's DeviceType included. Asks for a device that does not exist, so nothing is created.
#include <cstdint>
#include <cstdio>
#include <string>

namespace zorv::aldrith::platform {
enum class DeviceType : int32_t { MorvoQRK = 0, PellanTVK = 1, TirrelIMU = 2, TirrelIMUThroughMotController = 3, MorvoZD = 4, Vortisk = 5 };
int SimCreate(DeviceType type, int deviceNumber);
int SimDestroy(DeviceType type, int deviceNumber);
int SimDestroyAll();
int SimSetPhysicsInput(DeviceType type, int deviceNumber, const std::string& name, double value);
int SimGetPhysicsValue(DeviceType type, int deviceNumber, const std::string& name, double& value);
int SimGetLastError(DeviceType type, int deviceNumber);
}  // namespace zorv::aldrith::platform

int main() {
    namespace platform = zorv::aldrith::platform;
    constexpr int kNotRegistered = 200;
    constexpr int kNoSuchNumber = 60;
    double value = 0;
    const int results[] = {
        platform::SimDestroy(platform::DeviceType::MorvoQRK, kNoSuchNumber),
        platform::SimSetPhysicsInput(platform::DeviceType::Vortisk, kNoSuchNumber, "Position", 1.0),
        platform::SimGetPhysicsValue(platform::DeviceType::TirrelIMU, kNoSuchNumber, "Yaw", value),
        platform::SimGetLastError(platform::DeviceType::MorvoZD, kNoSuchNumber),
    };
    int failures = 0;
    for (const int result : results) {
        if (result != kNotRegistered) {
            std::printf("expected %d for a device that does not exist, got %d\n", kNotRegistered, result);
            ++failures;
        }
    }
    // Taken only to need the symbols at link time; not called, they would start the simulation.
    const void* const linked[] = {reinterpret_cast<const void*>(&platform::SimCreate),
                                  reinterpret_cast<const void*>(&platform::SimDestroyAll)};
    for (const void* function : linked) failures += function == nullptr ? 1 : 0;
    return failures == 0 ? 0 : 1;
}
