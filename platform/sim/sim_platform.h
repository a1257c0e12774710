#pragma once

#include <cstdint>
#include <string>

#include "protocol/device_families.h"
#include "protocol/sim_library_api.h"
#include "zorv_aldrith/export.h"

namespace zorv::aldrith::platform {

// The engine speaks the simulation libraries' contract, which lives below both of them.
using protocol::_SimApiInterface_t;
using protocol::_SimLibInterface_t;
using protocol::SimLibraryInitFn;

// The simulated device kind; selects the simulation library. Kinds 2 and 3 share the IMU library.
// It is declared here, not in the libraries' contract (which passes plain device numbers), because
// the exported Sim* functions take it and C++ callers link against this namespace's name.
enum class DeviceType : int32_t {
    MorvoQRK = 0,
    PellanTVK = 1,
    TirrelIMU = 2,                      // on the bus
    TirrelIMUThroughMotController = 3,  // reached through a motor controller's arbitration IDs
    MorvoZD = 4,
    Vortisk = 5,
};

inline constexpr int32_t kDeviceTypeCount = protocol::SimKindCount();

// The kinds are the families table's simulated kinds, value for value.
static_assert(protocol::FindFamilyBySimKind(static_cast<int>(DeviceType::MorvoQRK))->id ==
                  protocol::DeviceFamilyId::kMorvoQrk &&
              protocol::FindFamilyBySimKind(static_cast<int>(DeviceType::PellanTVK))->id ==
                  protocol::DeviceFamilyId::kPellanTvk &&
              protocol::FindFamilyBySimKind(static_cast<int>(DeviceType::TirrelIMU))->id ==
                  protocol::DeviceFamilyId::kTirrelImu &&
              protocol::FindFamilyBySimKind(static_cast<int>(DeviceType::TirrelIMUThroughMotController))->id ==
                  protocol::DeviceFamilyId::kTirrelImu &&
              protocol::FindFamilyBySimKind(static_cast<int>(DeviceType::MorvoZD))->id ==
                  protocol::DeviceFamilyId::kMorvoZd &&
              protocol::FindFamilyBySimKind(static_cast<int>(DeviceType::Vortisk))->id ==
                  protocol::DeviceFamilyId::kVortisk,
              "each simulated kind is its family's kind in the families table");
static_assert(kDeviceTypeCount == 6, "a new simulated kind is named in DeviceType too");

// The simulation operations of a platform; a platform without a simulation answers 102 to each.
class BaseSimPlatform {
public:
    virtual ~BaseSimPlatform() = default;
    virtual int SimCreate(DeviceType type, int deviceNumber);
    virtual int SimDestroy(DeviceType type, int deviceNumber);
    virtual int SimDestroyAll();
    virtual int SimSetPhysicsInput(DeviceType type, int deviceNumber, const std::string& name, double value);
    virtual int SimGetPhysicsValue(DeviceType type, int deviceNumber, const std::string& name, double& value);
    virtual int SimGetLastError(DeviceType type, int deviceNumber);
};

// This build's platform: every operation goes to the simulation engine.
class Platform_sim final : public BaseSimPlatform {
public:
    static Platform_sim& Instance();

    int SimCreate(DeviceType type, int deviceNumber) override;
    int SimDestroy(DeviceType type, int deviceNumber) override;
    int SimDestroyAll() override;
    int SimSetPhysicsInput(DeviceType type, int deviceNumber, const std::string& name, double value) override;
    int SimGetPhysicsValue(DeviceType type, int deviceNumber, const std::string& name, double& value) override;
    int SimGetLastError(DeviceType type, int deviceNumber) override;

private:
    Platform_sim() = default;
};

// Creates (and initialises) a simulated device, binding its library on first use: 0, 101 for an
// unknown kind, or the library's failure.
ZA_API int SimCreate(DeviceType type, int deviceNumber);
// 0, or 200 when the device is not registered.
ZA_API int SimDestroy(DeviceType type, int deviceNumber);
// Stops the simulation thread; the devices stay. Returns 0.
ZA_API int SimDestroyAll();
// 200 for an unknown device, 101 when no library is bound, otherwise the library's result.
ZA_API int SimSetPhysicsInput(DeviceType type, int deviceNumber, const std::string& name, double value);
ZA_API int SimGetPhysicsValue(DeviceType type, int deviceNumber, const std::string& name, double& value);
ZA_API int SimGetLastError(DeviceType type, int deviceNumber);

// Platform start: nothing to do in this build; returns 0.
ZA_API int StartPlatform();
// Platform stop: disposes the bus dispatcher; returns 0.
ZA_API int DisposePlatform();

}  // namespace zorv::aldrith::platform
