#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

#include "diagnostics/backend/device_entry.h"
#include "diagnostics/backend/device_list.h"
#include "diagnostics/backend/device_operations.h"
#include "diagnostics/config2/device_config_image.h"
#include "platform/worker.h"

namespace zorv::aldrith::diagnostics {

// The diagnostics server's device backend: one process-wide object, never freed, that owns the device
// list, implements the front end's device operations itself and ticks its bus inventories every 20 ms
// on its own thread, started by the first call. Every call runs under one recursive call mutex,
// except GetConfigs (a copy of a cached image, guarded by the device list's records mutex) and
// GetUpgradeProgress (two atomic reads), so the tool can poll progress while an upgrade holds the
// call mutex. The tick takes no backend lock: an upgrade holding the call mutex while it waits for an
// inventory's ready flag needs the tick to run.
//
// "device" arguments are the caller's copy of an entry; the record is found by its bus and key. A
// null device is -101.
class DeviceBackend final : public DeviceOperations {
public:
    static constexpr std::chrono::milliseconds kTickPeriod{20};
    static constexpr std::chrono::milliseconds kStopWait{1000};

    // The singleton, created and its thread started on the first call.
    static DeviceBackend* GetInstance();

    // Stops the backend thread; the backend keeps working without it. Always 0; harmless when
    // repeated.
    static int Stop();
    // One refresh step over the buses, giving up early once the server's worker is asked to stop;
    // returns how many records are held on all buses.
    int RefreshDevices(const platform::Worker& stopEvent);
    // Copies up to capacity live entries, then rewrites the version files that changed; returns how
    // many were copied.
    int GetDevices(DeviceEntry* entries, uint32_t capacity);

    int Blink(DeviceEntry* device, uint8_t on) override;
    int EnterCalibration(DeviceEntry* device, uint32_t calibrationType) override;
    int FactoryDefault(DeviceEntry* device) override;
    int SetId(DeviceEntry* device, uint32_t newDeviceNumber) override;
    int SetName(DeviceEntry* device, const char* name) override;
    int SetConfigs(DeviceEntry* device, const config2::DeviceConfigImage* image,
                   config2::DeviceConfigImage* readBack) override;
    int GetConfigs(DeviceEntry* device, config2::DeviceConfigImage* image) override;
    int SelfTest(DeviceEntry* device, char* text, uint32_t capacity) override;
    int FieldUpgrade(DeviceEntry* device, const uint8_t* bytes, uint32_t size, char* message,
                     uint32_t capacity) override;
    void GetUpgradeProgress(uint32_t& percent, bool& inProgress) override;

    // Stops the singleton's thread when it was started.
    static void StopService();
    // The process exit handler: stops the thread, frees nothing.
    static void AtExit();

    DeviceList& Devices() { return devices_; }
    // Version files written since the start.
    uint32_t FilesWritten() const { return filesWritten_; }
    bool ThreadRunning() const { return worker_.IsRunning(); }

private:
    friend DeviceOperations& BackendDeviceOperations();

    DeviceBackend() = default;
    ~DeviceBackend() override = default;  // never runs: the singleton is never freed
    // The singleton, created without starting its thread.
    static DeviceBackend& Created();
    // Starts the thread on the first call made to the backend.
    void EnsureStarted();
    void StopThread();
    // Runs op on the device list under the call mutex, after the thread has started.
    template <typename Op>
    int Locked(Op op);

    std::once_flag started_;
    std::mutex threadMutex_;  // held by a stop around joining the thread
    DeviceList devices_;
    std::recursive_mutex callMutex_;
    uint32_t filesWritten_ = 0;  // under callMutex_
    platform::Worker worker_;  // last: its body uses the members above
};

}  // namespace zorv::aldrith::diagnostics
