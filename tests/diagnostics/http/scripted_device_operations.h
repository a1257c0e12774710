#pragma once

// Device operations with scripted results for the front end's action tests: every call is
// recorded, set ID and set name update the caller's entry as the backend does, and the config image
// is one stored image that a write replaces and a read copies. A test may hold a command while it
// runs (whileRunning), to have other requests come meanwhile.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "diagnostics/backend/device_operations.h"

namespace actions_test {

using zorv::aldrith::diagnostics::DeviceEntry;
using zorv::aldrith::diagnostics::DeviceOperations;
using zorv::aldrith::diagnostics::config2::DeviceConfigImage;

class ScriptedDeviceOperations final : public DeviceOperations {
public:
    struct Call {
        std::string op;
        uint32_t keyId;   // the entry the call was given
        uint32_t number;  // on, calibration type or new ID
        std::string text; // the name
    };

    int commandResult = 0;  // blink, calibration, factory default, set ID, set name
    int getResult = 0;      // GetConfigs, when an image is stored
    int setResult = 0;      // SetConfigs
    bool hasImage = false;  // GetConfigs answers -128 until an image is stored
    DeviceConfigImage stored;
    // Changes what a write reads back (a device that did not take a value).
    std::function<void(DeviceConfigImage&)> alterReadBack;
    // Runs inside each command (blink to field upgrade, not the config copies), once it is recorded.
    std::function<void(const std::string& op)> whileRunning;
    std::vector<Call> calls;  // read it once the requests have returned

    int Blink(DeviceEntry* device, uint8_t on) override { return Record("blink", *device, on); }
    int EnterCalibration(DeviceEntry* device, uint32_t type) override { return Record("entercal", *device, type); }
    int FactoryDefault(DeviceEntry* device) override { return Record("factorydef", *device, 0); }
    int SetId(DeviceEntry* device, uint32_t newId) override {
        const int result = Record("setid", *device, newId);
        if (result == 0) device->keyId = (device->keyId & ~0x3Fu) | newId;
        return result;
    }
    int SetName(DeviceEntry* device, const char* name) override {
        const int result = Record("setname", *device, 0, name);
        if (result == 0) zorv::aldrith::diagnostics::SetEntryText(device->name, name);
        return result;
    }
    int SetConfigs(DeviceEntry* device, const DeviceConfigImage* image, DeviceConfigImage* readBack) override {
        Record("setconfigs", *device, image->length);
        if (setResult != 0) return setResult;
        stored = *image;
        hasImage = true;
        *readBack = stored;
        if (alterReadBack) alterReadBack(*readBack);
        return 0;
    }
    int GetConfigs(DeviceEntry* device, DeviceConfigImage* image) override {
        Note("getconfigs", *device, 0);
        image->length = 0;
        if (!hasImage) return -128;
        if (getResult != 0) return getResult;
        *image = stored;
        return 0;
    }

    // The self-test and upgrade actions have tests of their own over the real backend.
    int SelfTest(DeviceEntry* device, char* text, uint32_t capacity) override {
        if (capacity > 0) text[0] = '\0';
        return Record("selftest", *device, capacity);
    }
    int FieldUpgrade(DeviceEntry* device, const uint8_t*, uint32_t size, char* message, uint32_t capacity) override {
        if (capacity > 0) message[0] = '\0';
        return Record("fieldupgrade", *device, size);
    }
    void GetUpgradeProgress(uint32_t& percent, bool& inProgress) override {
        percent = 0;
        inProgress = false;
    }

private:
    int Record(const char* op, const DeviceEntry& device, uint32_t number, std::string text = {}) {
        Note(op, device, number, std::move(text));
        if (whileRunning) whileRunning(op);
        return commandResult;
    }
    void Note(const char* op, const DeviceEntry& device, uint32_t number, std::string text = {}) {
        std::lock_guard<std::mutex> lock(callsMutex_);
        calls.push_back({op, device.keyId, number, std::move(text)});
    }

    std::mutex callsMutex_;  // requests that need no turn may call from several threads at once
};

}  // namespace actions_test
