/*
 * Runs one process-wide backend whose worker thread ticks a device list at a fixed period while
 * callers work on the same list. Device calls first make sure the thread has started, and most
 * then go through Locked, which lets one caller at a time at the list; progress and config reads
 * skip that mutex. The worker ticks without it too, so the list has to guard its own data.
 * Stopping goes through g_started, and since the start runs once, a stopped thread isn't started
 * again by later calls.
 */
#include "diagnostics/backend/device_backend.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "diagnostics/backend/diag_error_code.h"
#include "diagnostics/backend/files/version_files.h"

namespace zorv::aldrith::diagnostics {
namespace {

// Set once the thread has started: what the exit handler stops.
std::atomic<DeviceBackend*> g_started{nullptr};

// Registered during static initialisation, so the handler is in place even if no backend is made;
// it then finds g_started null and does nothing.
const bool g_exitHandlerRegistered = [] {
    std::atexit(&DeviceBackend::AtExit);
    return true;
}();

}  // namespace

DeviceBackend& DeviceBackend::Created() {
    // A function-local static: creation is thread-safe, and the object is never freed because the
    // backend thread may run until the process ends.
    static DeviceBackend* const instance = new DeviceBackend();
    return *instance;
}

DeviceBackend* DeviceBackend::GetInstance() {
    DeviceBackend& self = Created();
    self.EnsureStarted();
    return &self;
}

// Hands out the backend without starting its thread; the first device operation called on it does
// that through EnsureStarted.
DeviceOperations& BackendDeviceOperations() { return DeviceBackend::Created(); }

void DeviceBackend::EnsureStarted() {
    std::call_once(started_, [this] {
        worker_.Start([this] {
            while (!worker_.WaitForStop(kTickPeriod)) devices_.Tick();
        });
        // Stored after Start has returned, so a stop request can't reach a backend whose worker
        // hasn't been started yet.
        g_started.store(this);
    });
}

void DeviceBackend::StopThread() {
    std::lock_guard<std::mutex> lock(threadMutex_);
    worker_.Stop(kStopWait);
}

// Reads g_started rather than calling Created(), so that stopping doesn't bring a backend into
// being.
void DeviceBackend::StopService() {
    if (DeviceBackend* self = g_started.load()) self->StopThread();
}

void DeviceBackend::AtExit() { StopService(); }

int DeviceBackend::Stop() {
    StopService();
    return 0;
}

template <typename Op>
int DeviceBackend::Locked(Op op) {
    EnsureStarted();
    // The mutex is recursive, so an operation that comes back through Locked on the same thread
    // doesn't deadlock.
    std::lock_guard<std::recursive_mutex> lock(callMutex_);
    return op(devices_);
}

int DeviceBackend::RefreshDevices(const platform::Worker& stopEvent) {
    return Locked([&](DeviceList& list) { return list.RefreshAll(&stopEvent); });
}

int DeviceBackend::GetDevices(DeviceEntry* entries, uint32_t capacity) {
    return Locked([&](DeviceList& list) {
        const uint32_t count = list.CopyDeviceEntries(entries, capacity);
        WriteVersionFiles(filesWritten_, entries, static_cast<int>(count));
        return static_cast<int>(count);
    });
}

int DeviceBackend::FieldUpgrade(DeviceEntry* device, const uint8_t* bytes, uint32_t size, char* message,
                                uint32_t capacity) {
    // Comes before the null check, so even a refused call starts the thread. Locked calls it
    // again, which call_once turns into a no-op.
    EnsureStarted();
    if (device == nullptr) return ZORV_DI_InvalidDeviceSpec;
    return Locked([&](DeviceList& list) { return list.FieldUpgradeEntry(*device, bytes, size, message, capacity); });
}

// Skips the call mutex, which FieldUpgrade holds until it ends, so another thread can read the
// progress meanwhile.
void DeviceBackend::GetUpgradeProgress(uint32_t& percent, bool& inProgress) {
    EnsureStarted();
    devices_.GetUpgradeProgress(percent, inProgress);
}

int DeviceBackend::SetId(DeviceEntry* device, uint32_t newDeviceNumber) {
    EnsureStarted();
    if (device == nullptr) return ZORV_DI_InvalidDeviceSpec;
    return Locked([&](DeviceList& list) { return list.SetDeviceId(*device, newDeviceNumber); });
}

int DeviceBackend::Blink(DeviceEntry* device, uint8_t on) {
    EnsureStarted();
    if (device == nullptr) return ZORV_DI_InvalidDeviceSpec;
    return Locked([&](DeviceList& list) { return list.Blink(*device, on); });
}

int DeviceBackend::EnterCalibration(DeviceEntry* device, uint32_t calibrationType) {
    EnsureStarted();
    if (device == nullptr) return ZORV_DI_InvalidDeviceSpec;
    return Locked([&](DeviceList& list) { return list.EnterCalibration(*device, calibrationType); });
}

int DeviceBackend::FactoryDefault(DeviceEntry* device) {
    EnsureStarted();
    if (device == nullptr) return ZORV_DI_InvalidDeviceSpec;
    return Locked([&](DeviceList& list) { return list.FactoryDefault(*device); });
}

int DeviceBackend::SetName(DeviceEntry* device, const char* name) {
    EnsureStarted();
    if (device == nullptr) return ZORV_DI_InvalidDeviceSpec;
    return Locked([&](DeviceList& list) { return list.SetDeviceName(*device, name); });
}

int DeviceBackend::SelfTest(DeviceEntry* device, char* text, uint32_t capacity) {
    EnsureStarted();
    if (device == nullptr) return ZORV_DI_InvalidDeviceSpec;
    // int can't hold a capacity above INT32_MAX: 3000000000 becomes 2147483647, where a plain cast
    // would give a negative size.
    const int size = capacity > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(capacity);
    return Locked([&](DeviceList& list) { return list.BuildSelfTestReport(*device, text, size); });
}

int DeviceBackend::SetConfigs(DeviceEntry* device, const config2::DeviceConfigImage* image,
                              config2::DeviceConfigImage* readBack) {
    EnsureStarted();
    if (device == nullptr || image == nullptr || readBack == nullptr) return ZORV_DI_InvalidDeviceSpec;
    return Locked([&](DeviceList& list) { return list.SetConfigs(*device, *image, *readBack); });
}

int DeviceBackend::GetConfigs(DeviceEntry* device, config2::DeviceConfigImage* image) {
    EnsureStarted();
    if (device == nullptr || image == nullptr) return ZORV_DI_InvalidDeviceSpec;
    // No call mutex: the device list guards the image it copies.
    return devices_.GetConfigs(*device, *image);
}

}  // namespace zorv::aldrith::diagnostics
