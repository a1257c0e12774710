#include "platform/sim/sim_engine.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "protocol/arbitration_id.h"
#include "protocol/device_families.h"
#include "platform/can/can_driver.h"
#include "platform/canutil/bus_mgr.h"
#include "platform/clock.h"
#include "platform/error_table.h"
#include "platform/sim/imu_id_rewrite.h"

namespace zorv::aldrith::platform {
namespace {

// Which init function binds the library of each simulated family. A family's kinds (on the bus and
// behind a controller) each bind its library once.
struct LibraryBinding {
    protocol::DeviceFamilyId family;
    SimLibraryInitFn init;
};

constexpr LibraryBinding kLibraryBindings[] = {
    {protocol::DeviceFamilyId::kMorvoQrk, &SIMULATION_Morvo_InitLibrary},
    {protocol::DeviceFamilyId::kPellanTvk, &SIMULATION_PellanTVK_InitLibrary},
    {protocol::DeviceFamilyId::kTirrelImu, &SIMULATION_TirrelIMU_InitLibrary},
    {protocol::DeviceFamilyId::kMorvoZd, &SIMULATION_MorvoZD_InitLibrary},
    {protocol::DeviceFamilyId::kVortisk, &SIMULATION_Vortisk_InitLibrary},
};

static_assert(protocol::EachFamilyBoundOnce(
                  kLibraryBindings, [](const LibraryBinding& b) { return b.family; },
                  [](const protocol::DeviceFamily& f) { return f.Simulated(); }),
              "each simulated family of the families table binds one library, and no other family does");

const LibraryBinding* BindingOf(DeviceType type) {
    const protocol::DeviceFamily* family = protocol::FindFamilyBySimKind(static_cast<int>(type));
    if (family == nullptr) return nullptr;
    for (const LibraryBinding& binding : kLibraryBindings) {
        if (binding.family == family->id) return &binding;
    }
    return nullptr;
}

constexpr uint8_t kMaxFrameLength = 8;

std::atomic<SimEngine*> g_engine{nullptr};

// True on a thread while it runs a simulation pass: the frames the devices send during the pass are
// handed to the robot side's reader as one batch when the pass ends.
thread_local bool t_inPass = false;

// Stops the engine thread at process exit (registered when the library loads).
[[maybe_unused]] const bool g_stopAtExitRegistered = (std::atexit(&SimEngine::StopAtExit), true);

int FrameFromDeviceCallback(uint32_t arbId, uint32_t len, const uint8_t* data) {
    return SimEngine::Instance().OnFrameFromDevice(arbId, len, data);
}

uint32_t DeviceNumberKey(int deviceNumber) { return static_cast<uint32_t>(deviceNumber); }

// The bit of a device number an arbitration ID can carry, or 0 for a number no ID carries (no frame
// can then be rewritten for it).
uint64_t DeviceNumberBit(uint32_t deviceNumber) {
    return deviceNumber <= protocol::arbid::kDeviceNumberMask ? uint64_t{1} << deviceNumber : 0;
}

}  // namespace

SimEngine& SimEngine::Instance() {
    static SimEngine* const instance = [] {
        auto* engine = new SimEngine();
        g_engine.store(engine, std::memory_order_release);
        return engine;
    }();
    return *instance;
}

std::shared_ptr<canutil::BusMgr> SimEngine::GetBusMgr(const std::string&) {
    BusManager();
    return busMgr_;
}

canutil::BusMgr& SimEngine::BusManager() {
    std::call_once(busMgrOnce_,
                   [this] { busMgr_ = std::make_shared<canutil::BusMgr>(nullptr, &can::CANDriver::Instance()); });
    return *busMgr_;
}

int SimEngine::LoadLibrary(DeviceType type) {
    std::lock_guard<std::mutex> lock(engineMutex_);
    return LoadLibraryLocked(type);
}

int SimEngine::LoadLibraryLocked(DeviceType type) {
    const LibraryBinding* binding = BindingOf(type);
    if (binding == nullptr) return error::kFeatureNotSupported;
    const _SimLibInterface_t lib{&FrameFromDeviceCallback, &SimEngine::Log};
    _SimApiInterface_t api{};
    binding->init(lib, api);
    libraries_[type] = api;
    // The IMU library is bound once per IMU kind; it must still see each frame only once, or its
    // devices would act on every command twice.
    robotFrameHandlerCount_ = 0;
    for (const auto& [boundType, boundApi] : libraries_) {
        const auto end = robotFrameHandlers_.begin() + static_cast<std::ptrdiff_t>(robotFrameHandlerCount_);
        if (std::find(robotFrameHandlers_.begin(), end, boundApi.OnFrameFromRobot) != end) continue;
        robotFrameHandlers_.at(robotFrameHandlerCount_++) = boundApi.OnFrameFromRobot;
    }
    ListPassDevicesLocked();
    return error::kOk;
}

void SimEngine::ListPassDevicesLocked() {
    passDevices_.clear();
    for (const auto& [type, api] : libraries_) {
        const auto ofType = devices_.find(type);
        if (ofType == devices_.end()) continue;
        for (const auto& [number, handle] : ofType->second) passDevices_.push_back(PassDevice{&api, handle, number});
    }
}

int SimEngine::Create(DeviceType type, int deviceNumber) {
    {
        std::lock_guard<std::mutex> lock(engineMutex_);
        if (libraries_.find(type) == libraries_.end()) {
            if (const int r = LoadLibraryLocked(type); r != error::kOk) return r;
        }
        const _SimApiInterface_t& api = libraries_.at(type);
        uint64_t handle = 0;
        if (const int r = api.Create(deviceNumber, &handle); r != error::kOk) return r;
        if (const int r = api.Init(handle); r != error::kOk) return r;
        devices_[type][DeviceNumberKey(deviceNumber)] = handle;
        ListPassDevicesLocked();
        if (type == DeviceType::TirrelIMUThroughMotController) {
            throughControllerBits_.fetch_or(DeviceNumberBit(DeviceNumberKey(deviceNumber)));
        }
    }
    // Outside the engine mutex: a concurrent stop joins the thread, which takes that mutex.
    StartThread();
    return error::kOk;
}

int SimEngine::Destroy(DeviceType type, int deviceNumber) {
    {
        std::lock_guard<std::mutex> lock(engineMutex_);
        const auto ofType = devices_.find(type);
        if (ofType == devices_.end()) return kDeviceNotFound;
        const auto device = ofType->second.find(DeviceNumberKey(deviceNumber));
        if (device == ofType->second.end()) return kDeviceNotFound;
        ofType->second.erase(device);
        if (ofType->second.empty()) devices_.erase(ofType);
        ListPassDevicesLocked();
        if (type == DeviceType::TirrelIMUThroughMotController) {
            throughControllerBits_.fetch_and(~DeviceNumberBit(DeviceNumberKey(deviceNumber)));
        }
        if (!devices_.empty()) return error::kOk;
    }
    // The last device is gone. The thread takes the engine mutex, so it is stopped only after that
    // mutex is released.
    StopThreadUnlessDevicesRemain();
    return error::kOk;
}

void SimEngine::StopThreadUnlessDevicesRemain() {
    StopThread();
    bool devicesAppeared;
    {
        std::lock_guard<std::mutex> lock(engineMutex_);
        devicesAppeared = !devices_.empty();
    }
    if (devicesAppeared) StartThread();
}

int SimEngine::DestroyAll() {
    StopThread();
    return error::kOk;
}

void SimEngine::StartThread() {
    worker_.Start([this] {
        // One wait per pass: it paces the loop at 1 ms and ends it at once when a stop is requested.
        while (!worker_.WaitForStop(std::chrono::milliseconds(1))) RunPass();
    });
}

void SimEngine::StopThread() { worker_.Stop(std::chrono::milliseconds(kStopTimeoutMs)); }

int SimEngine::FindDevice(DeviceType type, int deviceNumber, uint64_t& handle, const _SimApiInterface_t*& api) const {
    const auto ofType = devices_.find(type);
    if (ofType == devices_.end()) return kDeviceNotFound;
    const auto device = ofType->second.find(DeviceNumberKey(deviceNumber));
    if (device == ofType->second.end() || device->second == 0) return kDeviceNotFound;
    const auto library = libraries_.find(type);
    if (library == libraries_.end()) return error::kFeatureNotSupported;
    handle = device->second;
    api = &library->second;
    return error::kOk;
}

int SimEngine::SetPhysicsInput(DeviceType type, int deviceNumber, const std::string& name, double value) {
    std::lock_guard<std::mutex> lock(engineMutex_);
    uint64_t handle = 0;
    const _SimApiInterface_t* api = nullptr;
    if (const int r = FindDevice(type, deviceNumber, handle, api); r != error::kOk) return r;
    return api->SetPhysicsInput(handle, name, value);
}

int SimEngine::GetPhysicsValue(DeviceType type, int deviceNumber, const std::string& name, double& value) {
    std::lock_guard<std::mutex> lock(engineMutex_);
    uint64_t handle = 0;
    const _SimApiInterface_t* api = nullptr;
    if (const int r = FindDevice(type, deviceNumber, handle, api); r != error::kOk) return r;
    return api->GetPhysicsValue(handle, name, value);
}

int SimEngine::GetLastError(DeviceType type, int deviceNumber) {
    std::lock_guard<std::mutex> lock(engineMutex_);
    uint64_t handle = 0;
    const _SimApiInterface_t* api = nullptr;
    if (const int r = FindDevice(type, deviceNumber, handle, api); r != error::kOk) return r;
    return api->GetLastError();
}

bool SimEngine::IsThroughController(uint32_t deviceNumber) const {
    return (throughControllerBits_.load() & DeviceNumberBit(deviceNumber)) != 0;
}

int SimEngine::SendToLibraries(uint32_t arbId, const uint8_t* data, uint8_t len) {
    // Libraries copy frames into 8-byte buffers.
    len = data == nullptr ? 0 : std::min(len, kMaxFrameLength);
    const uint32_t id = imu_rewrite::RobotToDevice(arbId, IsThroughController(protocol::arbid::DeviceNumber(arbId)));
    std::lock_guard<std::mutex> lock(engineMutex_);
    int result = error::kOk;
    for (size_t i = 0; i < robotFrameHandlerCount_; ++i) {
        const int r = robotFrameHandlers_[i](id, len, data);
        if (result == error::kOk) result = r;
    }
    return result;
}

int SimEngine::OnFrameFromDevice(uint32_t arbId, uint32_t len, const uint8_t* data) {
    // A CAN frame carries at most 8 bytes; longer claims are cut on entry so no record or reader
    // buffer downstream is overrun.
    can::_canframe_t record{};
    record.arbID = arbId;
    record.timeStampUs = clock_.NowMs() * 1000u;
    record.len = data == nullptr ? 0 : static_cast<uint8_t>(std::min<uint32_t>(len, kMaxFrameLength));
    if (record.len != 0) std::memcpy(record.data, data, record.len);
    const uint32_t robotSideId =
        imu_rewrite::DeviceToRobot(arbId, IsThroughController(protocol::arbid::DeviceNumber(arbId)));
    queue_.Append(record, robotSideId, !t_inPass);
    record.arbID = robotSideId;
    std::lock_guard<std::mutex> lock(latestMutex_);
    const auto [entry, inserted] = latest_.try_emplace(robotSideId, LatestFrame{record, nextPass_});
    if (!inserted) {
        LatestFrame& latest = entry->second;
        // Sent from inside a delivery: the frame of the pass now delivering stays for its devices.
        if (latest.pass + 1 == nextPass_) {
            latest.delivering = latest.frame;
            latest.deliveringPass = latest.pass;
        }
        latest.frame = record;
        latest.pass = nextPass_;
    }
    ++storedForNextPass_;
    return error::kOk;
}

int SimEngine::ReadF2R(can::_canframe_t* out, uint32_t capacity, uint32_t* count) {
    return queue_.Read(out, capacity, count, clock_);
}

void SimEngine::RunPass() {
    struct PassScope {
        explicit PassScope(DeviceToRobotQueue& queue) : queue(queue) { t_inPass = true; }
        ~PassScope() {
            t_inPass = false;
            queue.WakeReader();
        }
        DeviceToRobotQueue& queue;
    } pass(queue_);
    std::lock_guard<std::mutex> lock(engineMutex_);
    const auto elapsed = static_cast<int>(clock_.Advance(static_cast<uint32_t>(SteadyMs())));
    // The frames stored since the last pass are this pass's; those the devices send from here on
    // (a library may transmit from inside DeliverFrame) are the next one's.
    uint64_t thisPass;
    bool anyFrame;
    {
        std::lock_guard<std::mutex> latestLock(latestMutex_);
        thisPass = nextPass_++;
        anyFrame = storedForNextPass_ != 0;
        storedForNextPass_ = 0;
    }
    // Subscriptions are asked for only in a pass that has frames to deliver.
    if (anyFrame) DeliverFramesLocked(thisPass);
    for (const PassDevice& device : passDevices_) device.api->Update(device.handle, elapsed);
}

void SimEngine::DeliverFramesLocked(uint64_t pass) {
    std::vector<uint32_t> ids;
    for (const PassDevice& device : passDevices_) {
        ids.clear();
        if (device.api->GetSubscribedIds(device.handle, ids) != error::kOk) continue;
        for (const uint32_t id : ids) {
            can::_canframe_t frame;
            {
                // Not held while delivering: that path may take it to store a reply.
                std::lock_guard<std::mutex> latestLock(latestMutex_);
                const auto found = latest_.find(id);
                if (found == latest_.end()) continue;
                const can::_canframe_t* forPass = found->second.ForPass(pass);
                if (forPass == nullptr) continue;
                frame = *forPass;
            }
            device.api->DeliverFrame(frame.arbID, frame.len, frame.data, device.number);
        }
    }
}

int SimEngine::Log(const char*, ...) { return 0; }

void SimEngine::StopAtExit() noexcept {
    SimEngine* const engine = g_engine.load(std::memory_order_acquire);
    if (engine != nullptr) engine->StopThread();
}

}  // namespace zorv::aldrith::platform
