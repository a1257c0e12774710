#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "protocol/arbitration_id.h"
#include "protocol/device_families.h"
#include "protocol/sim_library_api.h"
#include "sim/core/diag_identity.h"
#include "sim/core/diag_responder.h"
#include "sim/core/frame_sink.h"
#include "sim/core/sim_device.h"
#include "sim/core/test_hooks.h"

namespace zorv::aldrith::sim {

// A device family as one simulation library serves it.
struct SimFamily {
    using DeviceFactory = std::unique_ptr<SimDevice> (*)(uint32_t deviceNumber, uint32_t familyBase, FrameSink& sink);

    const char* name;
    // Device type and manufacturer bits of the family's IDs (its row's FamilyBase()); the library owns the
    // frames under this base whose device number it has created.
    uint32_t familyBase;
    DeviceFactory makeDevice;
    // The engine binds the library for two device kinds that reach one device (the IMU on the bus and
    // behind a motor controller): creating a number that exists then hands out another handle to the
    // running device instead of replacing it.
    bool oneDevicePerNumber = false;
};

// The family of a simulation library as the families table describes it: its name, its IDs, and one
// device per number when a second simulated kind reaches the same device.
inline SimFamily SimFamilyOf(protocol::DeviceFamilyId id, SimFamily::DeviceFactory makeDevice) {
    const protocol::DeviceFamily& row = protocol::FamilyRow(id);
    return SimFamily{row.name.data(), row.FamilyBase(), makeDevice,
                     row.simKindBehindController != protocol::kNoSimKind};
}

// One simulation library: the device table keyed by device number and the nine operations the
// engine calls. It answers only frames of its own family and device numbers and returns 0 for every
// other frame. Frames its devices transmit are collected while it holds its own mutex and handed to
// the engine after releasing it, so the engine's locks are never taken inside this one.
class SimLibrary final : private FrameSink {
public:
    static constexpr int kMaxDeviceNumber = static_cast<int>(protocol::arbid::kDeviceNumberMask);

    explicit SimLibrary(const SimFamily& family) : family_(family), identity_(FindDiagIdentity(family.name)) {}

    void Bind(const protocol::_SimLibInterface_t& lib);

    // The nine operations of _SimApiInterface_t.
    // Creating a number that exists replaces that device and the earlier handle stops being valid,
    // unless the family keeps one device per number. A device is initialised once, and advanced once
    // per engine pass however many handles reach it.
    int Create(int deviceNumber, uint64_t* handle);
    int Init(uint64_t handle);
    void Update(uint64_t handle, int elapsedMs);
    int SetPhysicsInput(uint64_t handle, const std::string& name, double value);
    int GetPhysicsValue(uint64_t handle, const std::string& name, double& value);
    int GetLastError();
    int OnFrameFromRobot(uint32_t arbId, uint8_t len, const uint8_t* data);
    void DeliverFrame(uint32_t arbId, uint8_t len, const uint8_t* data, uint32_t deviceNumber);
    int GetSubscribedIds(uint64_t handle, std::vector<uint32_t>& ids);

    TestHooks& Hooks() { return hooks_; }

private:
    struct OutgoingFrame {
        uint32_t arbId;
        uint8_t len;
        uint8_t data[SimDevice::kMaxPayload];
    };
    // Everything the library keeps of one device number, found by indexing: the engine updates every
    // device every millisecond, and one lookup per table per update cost as much as the update.
    struct DeviceSlot {
        std::unique_ptr<SimDevice> device;
        std::unique_ptr<DiagResponder> responder;  // its diagnostic side; null for a family without one
        bool initialised = false;
        // The handle whose updates advance the device, and the handle of the latest update.
        uint64_t advancingHandle = 0;
        uint64_t lastUpdateHandle = 0;
    };
    // Requires the mutex; null for a number without a device.
    DeviceSlot* SlotOf(uint32_t number);
    // Requires the mutex: calls fn(slot) for every slot with a device, by ascending device number.
    template <typename Fn>
    void ForEachDevice(Fn&& fn) {
        for (DeviceSlot& slot : slots_) {
            if (slot.device) fn(slot);
        }
    }

    void Send(uint32_t arbId, const uint8_t* data, uint8_t len) override;
    // Requires the mutex: takes the collected frames out of the outbox, for SendTaken once the
    // mutex is released. The outbox gets a spare buffer of this thread's in return, so that once
    // the buffers have grown no frame costs an allocation.
    std::vector<OutgoingFrame> TakeOutboxLocked();
    // Hands frames taken from the outbox to the engine; called without the mutex.
    void SendTaken(std::vector<OutgoingFrame>& frames);
    // Takes the outbox and sends it.
    void FlushOutbox();
    // Requires the mutex. Whether an update through `handle` advances its device: the engine updates
    // every handle once per pass, so with two handles on one device only one of them advances it;
    // when that one is no longer updated, the other takes over.
    bool AdvancesDevice(uint64_t handle, DeviceSlot& slot) const;
    // Requires the mutex; null for an unknown handle.
    DeviceSlot* SlotOfHandle(uint64_t handle);
    SimDevice* DeviceOf(uint64_t handle);
    // Requires the mutex: the diagnostic broadcasts go to every device of the library.
    void OnDiagnosticBroadcast(uint32_t arbId, const uint8_t* data, uint8_t len);
    // Whether the device answers the physics name for this access (its tables say so).
    static bool Answers(const SimDevice& device, const std::string& name, PhysicsAccess access);
    // Requires the mutex: a name the device answers goes to the diagnostic side first, then to the
    // device; any other gives -2.
    int SetDevicePhysicsInput(SimDevice& device, const std::string& name, double value);
    // Remembers a failure as the library's last error and returns it.
    int Fail(int result);
    // Requires the mutex: recounts the robot-frame IDs the devices' benches watch.
    void CountBenchWatches();
    // Shows a robot frame to every device's bench.
    void ShowToBenches(uint32_t arbId, const uint8_t* data, uint8_t len);

    const SimFamily family_;
    const DiagIdentity* const identity_;
    mutable std::mutex mutex_;
    std::array<DeviceSlot, kMaxDeviceNumber + 1> slots_;  // by device number
    std::unordered_map<uint64_t, uint32_t> handles_;      // handle -> device number
    uint64_t nextHandle_ = 1;
    std::vector<OutgoingFrame> outbox_;
    std::atomic<int (*)(uint32_t, uint32_t, const uint8_t*)> frameFromDevice_{nullptr};
    std::atomic<int> lastError_{0};
    // Lets a robot frame pass with one check while no bench watches anything.
    std::atomic<size_t> benchWatches_{0};
    TestHooks hooks_;
};

// Fills `api` with this module's entry points, which reach `library`. Each simulation library links
// its own copy of the core, so each module has its own bound library.
int BindLibrary(SimLibrary& library, const protocol::_SimLibInterface_t& lib, protocol::_SimApiInterface_t& api);

// The device of a family with no behaviour of its own yet.
std::unique_ptr<SimDevice> MakePlainDevice(uint32_t deviceNumber, uint32_t familyBase, FrameSink& sink);

}  // namespace zorv::aldrith::sim
