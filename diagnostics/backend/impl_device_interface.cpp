/*
 * Puts a static, process-wide front on the device list. A facade call gets the singleton, which
 * the first call creates along with its tick thread, refuses null pointers, and passes the work to
 * the list, in most cases under the call mutex. Stopping takes another path: it looks the object
 * up through g_instance and uses a mutex of its own, so it neither creates the backend nor queues
 * behind a long call.
 */
#include "diagnostics/backend/impl_device_interface.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "diagnostics/backend/diag_error_code.h"
#include "diagnostics/backend/files/version_files.h"

namespace {

using zorv::aldrith::diagnostics::ZORV_DI_InvalidDeviceSpec;

// Kept beside GetInstance's own static so that a stop or the exit handler can look for the object
// without creating it. Null until the first GetInstance has started the service.
std::atomic<ImplDeviceInterface*> g_instance{nullptr};

// The flag exists to make the registration run during static initialisation.
const bool g_exitHandlerRegistered = [] {
    std::atexit(&ImplDeviceInterface::AtExit);
    return true;
}();

// Runs a member operation under the call mutex.
template <typename Op>
int Locked(ImplDeviceInterface* self, std::recursive_mutex& mutex, Op op) {
    // Held until op has returned. The mutex is recursive, so an op that enters the facade again on
    // the same thread does not deadlock.
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return op(self->Devices());
}

}  // namespace

ImplDeviceInterface* ImplDeviceInterface::GetInstance() {
    // A function-local static: creation is thread-safe, and the object is never freed because the
    // backend thread may run until the process ends.
    static ImplDeviceInterface* const instance = [] {
        auto* created = new ImplDeviceInterface();
        created->StartService();
        // Stored after StartService, so a stop that finds the pointer finds an object whose start
        // has returned.
        g_instance.store(created);
        return created;
    }();
    return instance;
}

void ImplDeviceInterface::StartService() {
    // WaitForStop is both the pause between ticks and the test that ends the loop; the first Tick
    // comes after one wait.
    worker_.Start([this] {
        while (!worker_.WaitForStop(kTickPeriod)) devices_.Tick();
    });
}

void ImplDeviceInterface::StopThread() {
    // Not callMutex_: an upgrade can hold that one for long, and a stop should not have to wait
    // for it. Two stops at once run one after the other.
    std::lock_guard<std::mutex> lock(threadMutex_);
    worker_.Stop(kStopWait);
}

void ImplDeviceInterface::StopService() {
    if (ImplDeviceInterface* self = g_instance.load()) self->StopThread();
}

void ImplDeviceInterface::AtExit() { StopService(); }

int ImplDeviceInterface::Stop() {
    StopService();
    return 0;
}

int ImplDeviceInterface::RefreshDevices(const zorv::aldrith::platform::Worker& stopEvent) {
    ImplDeviceInterface* self = GetInstance();
    std::lock_guard<std::recursive_mutex> lock(self->callMutex_);
    return self->devices_.RefreshAll(&stopEvent);
}

int ImplDeviceInterface::GetDevices(DeviceEntry* entries, uint32_t capacity) {
    ImplDeviceInterface* self = GetInstance();
    // Covers the file writing as well as the copy, because filesWritten_ is guarded by this mutex.
    std::lock_guard<std::recursive_mutex> lock(self->callMutex_);
    const uint32_t count = self->devices_.CopyDeviceEntries(entries, capacity);
    // Files are written for the copied entries alone: with room for 2 of 5 devices, 2 are
    // considered. A null array or a count of 0 writes nothing.
    zorv::aldrith::diagnostics::WriteVersionFiles(self->filesWritten_, entries, static_cast<int>(count));
    return static_cast<int>(count);
}

int ImplDeviceInterface::FieldUpgrade(DeviceEntry* device, const uint8_t* bytes, uint32_t size, char* message,
                                      uint32_t capacity) {
    ImplDeviceInterface* self = GetInstance();
    // Tested before the lock, so a null device is refused at once even while another call holds
    // the mutex.
    if (device == nullptr) return ZORV_DI_InvalidDeviceSpec;
    return Locked(self, self->callMutex_,
                  [&](DeviceList& list) { return list.FieldUpgradeEntry(*device, bytes, size, message, capacity); });
}

void ImplDeviceInterface::GetUpgradeProgress(uint32_t& percent, bool& inProgress) {
    GetInstance()->devices_.GetUpgradeProgress(percent, inProgress);
}

int ImplDeviceInterface::SetId(DeviceEntry* device, uint32_t newDeviceNumber) {
    ImplDeviceInterface* self = GetInstance();
    if (device == nullptr) return ZORV_DI_InvalidDeviceSpec;
    return Locked(self, self->callMutex_, [&](DeviceList& list) { return list.SetDeviceId(*device, newDeviceNumber); });
}

int ImplDeviceInterface::Blink(DeviceEntry* device, uint8_t on) {
    ImplDeviceInterface* self = GetInstance();
    if (device == nullptr) return ZORV_DI_InvalidDeviceSpec;
    return Locked(self, self->callMutex_, [&](DeviceList& list) { return list.Blink(*device, on); });
}

int ImplDeviceInterface::EnterCalibration(DeviceEntry* device, uint32_t calibrationType) {
    ImplDeviceInterface* self = GetInstance();
    if (device == nullptr) return ZORV_DI_InvalidDeviceSpec;
    return Locked(self, self->callMutex_,
                  [&](DeviceList& list) { return list.EnterCalibration(*device, calibrationType); });
}

int ImplDeviceInterface::FactoryDefault(DeviceEntry* device) {
    ImplDeviceInterface* self = GetInstance();
    if (device == nullptr) return ZORV_DI_InvalidDeviceSpec;
    return Locked(self, self->callMutex_, [&](DeviceList& list) { return list.FactoryDefault(*device); });
}

int ImplDeviceInterface::SetName(DeviceEntry* device, const char* name) {
    ImplDeviceInterface* self = GetInstance();
    if (device == nullptr) return ZORV_DI_InvalidDeviceSpec;
    return Locked(self, self->callMutex_, [&](DeviceList& list) { return list.SetDeviceName(*device, name); });
}

int ImplDeviceInterface::SelfTest(DeviceEntry* device, char* text, uint32_t capacity) {
    ImplDeviceInterface* self = GetInstance();
    if (device == nullptr) return ZORV_DI_InvalidDeviceSpec;
    // A plain cast could turn a large capacity negative: 0xFFFFFFFF would become -1, and is passed
    // as 2147483647 instead.
    const int size = capacity > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(capacity);
    return Locked(self, self->callMutex_,
                  [&](DeviceList& list) { return list.BuildSelfTestReport(*device, text, size); });
}

int ImplDeviceInterface::SetConfigs(DeviceEntry* device, const DeviceConfigImage* image, DeviceConfigImage* readBack) {
    ImplDeviceInterface* self = GetInstance();
    // The lambda dereferences all three pointers, so a missing image or read-back buffer is
    // refused with the same code as a missing device.
    if (device == nullptr || image == nullptr || readBack == nullptr) return ZORV_DI_InvalidDeviceSpec;
    return Locked(self, self->callMutex_, [&](DeviceList& list) { return list.SetConfigs(*device, *image, *readBack); });
}

int ImplDeviceInterface::GetConfigs(DeviceEntry* device, DeviceConfigImage* image) {
    ImplDeviceInterface* self = GetInstance();
    if (device == nullptr || image == nullptr) return ZORV_DI_InvalidDeviceSpec;
    // No call mutex: the device list guards the image it copies.
    return self->devices_.GetConfigs(*device, *image);
}
