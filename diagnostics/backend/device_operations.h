#pragma once

#include <cstdint>

#include "diagnostics/backend/device_entry.h"
#include "diagnostics/config2/device_config_image.h"

namespace zorv::aldrith::diagnostics {

// The one seam between the JSON front end's actions and the device backend: the backend implements
// it itself, under its own lock; tests hand in scripted results, so every reply can be checked
// without a bus. `device` is the front end's copy of the addressed entry (a null one is -101); set
// ID and set name write the updated entry back into it.
class DeviceOperations {
public:
    virtual ~DeviceOperations() = default;

    virtual int Blink(DeviceEntry* device, uint8_t on) = 0;
    virtual int EnterCalibration(DeviceEntry* device, uint32_t calibrationType) = 0;
    virtual int FactoryDefault(DeviceEntry* device) = 0;
    virtual int SetId(DeviceEntry* device, uint32_t newId) = 0;
    virtual int SetName(DeviceEntry* device, const char* name) = 0;
    // Writes the image and fills readBack with what the device then holds.
    virtual int SetConfigs(DeviceEntry* device, const config2::DeviceConfigImage* image,
                           config2::DeviceConfigImage* readBack) = 0;
    // The image the refresh last read from the device.
    virtual int GetConfigs(DeviceEntry* device, config2::DeviceConfigImage* image) = 0;
    // Writes the device's self-test report, NUL-terminated, into text (capacity bytes).
    virtual int SelfTest(DeviceEntry* device, char* text, uint32_t capacity) = 0;
    // Flashes a firmware file; message receives "<name> : <code name>" on failure.
    virtual int FieldUpgrade(DeviceEntry* device, const uint8_t* file, uint32_t size, char* message,
                             uint32_t messageCapacity) = 0;
    // Reads the upgrade state without waiting for a running upgrade.
    virtual void GetUpgradeProgress(uint32_t& percent, bool& inProgress) = 0;
};

// The process-wide device backend (backend/device_backend.h), created on the first call; its thread
// starts with the first operation it runs. Never freed.
DeviceOperations& BackendDeviceOperations();

}  // namespace zorv::aldrith::diagnostics
