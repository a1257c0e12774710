/*
 * Forwards the HTTP actions' device calls to the static functions of ImplDeviceInterface, passing
 * addresses where the interface has references. The adapter holds no state and checks nothing
 * itself, so the backend's result codes reach the caller unchanged. JsonServer takes it as its
 * default DeviceOperations, and another implementation can be given there without touching the
 * actions.
 */
#include "diagnostics/http/device_operations.h"

#include "diagnostics/backend/impl_device_interface.h"

namespace zorv::aldrith::diagnostics {
namespace {

class BackendOperations final : public DeviceOperations {
public:
    int Blink(DeviceEntry& device, uint8_t on) override { return ImplDeviceInterface::Blink(&device, on); }
    int EnterCalibration(DeviceEntry& device, uint32_t calibrationType) override {
        return ImplDeviceInterface::EnterCalibration(&device, calibrationType);
    }
    int FactoryDefault(DeviceEntry& device) override { return ImplDeviceInterface::FactoryDefault(&device); }
    int SetId(DeviceEntry& device, uint32_t newId) override { return ImplDeviceInterface::SetId(&device, newId); }
    int SetName(DeviceEntry& device, const char* name) override { return ImplDeviceInterface::SetName(&device, name); }
    int SetConfigs(DeviceEntry& device, const config2::DeviceConfigImage& image,
                   config2::DeviceConfigImage& readBack) override {
        return ImplDeviceInterface::SetConfigs(&device, &image, &readBack);
    }
    int GetConfigs(DeviceEntry& device, config2::DeviceConfigImage& image) override {
        return ImplDeviceInterface::GetConfigs(&device, &image);
    }
    int SelfTest(DeviceEntry& device, char* text, uint32_t capacity) override {
        return ImplDeviceInterface::SelfTest(&device, text, capacity);
    }
    int FieldUpgrade(DeviceEntry& device, const uint8_t* file, uint32_t size, char* message,
                     uint32_t messageCapacity) override {
        return ImplDeviceInterface::FieldUpgrade(&device, file, size, message, messageCapacity);
    }
    // Progress comes back through the two references; unlike the other operations there is no
    // result code to pass on.
    void GetUpgradeProgress(uint32_t& percent, bool& inProgress) override {
        ImplDeviceInterface::GetUpgradeProgress(percent, inProgress);
    }
};

}  // namespace

DeviceOperations& BackendDeviceOperations() {
    // Built on first use, under C++'s thread-safe initialisation of local statics, and never
    // deleted, so the reference stays valid even while static objects are destroyed at process
    // exit.
    static BackendOperations* const operations = new BackendOperations();
    return *operations;
}

}  // namespace zorv::aldrith::diagnostics
