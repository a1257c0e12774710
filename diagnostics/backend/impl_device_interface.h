#pragma once

#include <cstdint>
#include <mutex>

#include "diagnostics/config2/device_config_image.h"
#include "diagnostics/backend/device_entry.h"
#include "diagnostics/backend/device_list.h"
#include "platform/worker.h"

// The diagnostics server's device backend: one process-wide object, created on the first facade call
// and never freed, that owns the device list and ticks its bus inventories every 20 ms on its own
// thread. Every facade call runs under one recursive call mutex, except GetConfigs (a copy of a cached
// image, guarded by the device list's records mutex) and GetUpgradeProgress (two atomic reads), so the
// tool can poll progress while an upgrade holds the call mutex. The tick takes no backend lock: an
// upgrade holding the call mutex while it waits for an inventory's ready flag needs the tick to run.
//
// "device" arguments are the caller's copy of an entry; the record is found by its bus and key. A
// null device is -101.
class ImplDeviceInterface {
public:
    using DeviceEntry = zorv::aldrith::diagnostics::DeviceEntry;
    using DeviceConfigImage = zorv::aldrith::diagnostics::config2::DeviceConfigImage;
    using DeviceList = zorv::aldrith::diagnostics::DeviceList;

    static constexpr std::chrono::milliseconds kTickPeriod{20};
    static constexpr std::chrono::milliseconds kStopWait{1000};

    // The singleton, created (and its thread started) on the first call.
    static ImplDeviceInterface* GetInstance();

    // Stops the backend thread; the facade keeps working without it. Always 0; harmless when repeated.
    static int Stop();
    // One refresh step over the buses, giving up early once the server's worker is asked to stop;
    // returns how many records are held on all buses.
    static int RefreshDevices(const zorv::aldrith::platform::Worker& stopEvent);
    // Copies up to capacity live entries, then rewrites the version files that changed; returns how
    // many were copied.
    static int GetDevices(DeviceEntry* entries, uint32_t capacity);
    static int FieldUpgrade(DeviceEntry* device, const uint8_t* bytes, uint32_t size, char* message,
                            uint32_t capacity);
    static void GetUpgradeProgress(uint32_t& percent, bool& inProgress);
    static int SetId(DeviceEntry* device, uint32_t newDeviceNumber);
    static int Blink(DeviceEntry* device, uint8_t on);
    static int EnterCalibration(DeviceEntry* device, uint32_t calibrationType);
    static int FactoryDefault(DeviceEntry* device);
    static int SetName(DeviceEntry* device, const char* name);
    static int SelfTest(DeviceEntry* device, char* text, uint32_t capacity);
    static int SetConfigs(DeviceEntry* device, const DeviceConfigImage* image, DeviceConfigImage* readBack);
    static int GetConfigs(DeviceEntry* device, DeviceConfigImage* image);

    // Stops the singleton's thread when there is a singleton.
    static void StopService();
    // The process exit handler: stops the thread, frees nothing.
    static void AtExit();

    DeviceList& Devices() { return devices_; }
    // Version files written since the start.
    uint32_t FilesWritten() const { return filesWritten_; }
    bool ThreadRunning() const { return worker_.IsRunning(); }

private:
    ImplDeviceInterface() = default;
    ~ImplDeviceInterface() = default;  // never runs: the singleton is never freed
    void StartService();
    void StopThread();

    std::mutex threadMutex_;  // held by a stop around joining the thread
    DeviceList devices_;
    std::recursive_mutex callMutex_;
    uint32_t filesWritten_ = 0;  // under callMutex_
    zorv::aldrith::platform::Worker worker_;  // last: its body uses the members above
};
