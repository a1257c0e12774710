#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/can/can_comm.h"
#include "platform/sim/device_to_robot_queue.h"
#include "protocol/device_families.h"
#include "platform/sim/sim_platform.h"
#include "protocol/sim_library_api.h"
#include "platform/sim/simulated_clock.h"
#include "platform/worker.h"

namespace zorv::aldrith::platform {

namespace canutil {
class BusMgr;
}

// Binds the simulation libraries on demand, keeps the simulated devices by kind and number, hands
// every robot frame to every bound library, queues every device frame for the robot side, forwards
// device frames to the simulated devices that subscribe to them, and advances every simulated device
// from its own thread about once a millisecond.
class SimEngine final {
public:
    static constexpr uint32_t kDeviceToRobotCapacity = 10000;
    static constexpr int kStopTimeoutMs = 100;
    // Result for a kind or device number that is not registered.
    static constexpr int kDeviceNotFound = 200;

    // The process-wide engine, created on first use and never deleted.
    static SimEngine& Instance();

    // The one bus manager, created on the first call; the name selects nothing.
    std::shared_ptr<canutil::BusMgr> GetBusMgr(const std::string& busName);
    // The same bus manager without a reference count taken: the engine holds it until the process
    // ends, and a per-frame count would be one cache line every sending thread writes.
    canutil::BusMgr& BusManager();

    // Binds the library of a kind (again, when already bound): 0, or 101 for an unknown kind.
    int LoadLibrary(DeviceType type);
    // Binds the kind's library if needed, creates and initialises the simulated device, and starts
    // the engine thread. A failing library Create or Init result is returned and nothing is stored.
    int Create(DeviceType type, int deviceNumber);
    // Forgets the device (200 when unknown); the destruction of the last device stops the thread.
    int Destroy(DeviceType type, int deviceNumber);
    // Stops the engine thread only; devices and libraries stay. Returns 0.
    int DestroyAll();
    int SetPhysicsInput(DeviceType type, int deviceNumber, const std::string& name, double value);
    int GetPhysicsValue(DeviceType type, int deviceNumber, const std::string& name, double& value);
    int GetLastError(DeviceType type, int deviceNumber);

    // Robot-to-device path: every bound library sees the frame; the first non-zero result, or 0.
    int SendToLibraries(uint32_t arbId, const uint8_t* data, uint8_t len);
    // Device-to-robot path (the libraries' FrameFromDevice): queues the frame for the robot side and
    // keeps it as the latest frame of its ID for subscribing devices. Returns 0.
    int OnFrameFromDevice(uint32_t arbId, uint32_t len, const uint8_t* data);
    // Drains the device-to-robot queue (see DeviceToRobotQueue::Read).
    int ReadF2R(can::_canframe_t* out, uint32_t capacity, uint32_t* count);

    // One pass of the run loop: advance the simulated clock from the steady clock, deliver the latest
    // device frames to their subscribers, then update every device by the elapsed time. The thread
    // calls it; tests call it directly to drive the simulation step by step.
    void RunPass();
    uint32_t SimulatedTimeMs() const { return clock_.NowMs(); }
    size_t QueuedDeviceFrames() const { return queue_.Size(); }
    // Device frames the queue discarded because its reader fell more than a full queue behind.
    uint64_t DiscardedDeviceFrames() const { return queue_.Discarded(); }
    bool IsThroughController(uint32_t deviceNumber) const;

    // True while the engine thread is held (started and not yet stopped).
    bool IsRunning() const { return worker_.IsRunning(); }

    // The libraries' log sink: prints nothing and returns 0.
    static int Log(const char* format, ...);
    // Exit handler: stops the engine thread, if there is one, without freeing anything.
    static void StopAtExit() noexcept;

private:
    SimEngine() = default;

    // Starts the engine thread unless it runs; never called with engineMutex_ held.
    void StartThread();
    // Stops the engine thread (bounded wait, then join); never called with engineMutex_ held.
    void StopThread();

    int LoadLibraryLocked(DeviceType type);
    // With engineMutex_ held: lists the devices for the passes again after a device or library
    // changed.
    void ListPassDevicesLocked();
    // With engineMutex_ held: hands every device the frames of its subscribed IDs that `pass` delivers.
    void DeliverFramesLocked(uint64_t pass);
    // The handle and library of a registered device, or the result to return instead.
    int FindDevice(DeviceType type, int deviceNumber, uint64_t& handle, const _SimApiInterface_t*& api) const;
    // Restarts the thread when devices appeared while it was being stopped.
    void StopThreadUnlessDevicesRemain();

    std::once_flag busMgrOnce_;
    std::shared_ptr<canutil::BusMgr> busMgr_;

    mutable std::mutex engineMutex_;
    std::map<DeviceType, std::map<uint32_t, uint64_t>> devices_;
    std::map<DeviceType, _SimApiInterface_t> libraries_;
    // Every device with its library, in the order of the two maps above: a pass walks this list,
    // side by side in memory, instead of both maps twice every millisecond. Map nodes never move, so
    // the library pointers stay valid until the next listing.
    struct PassDevice {
        const _SimApiInterface_t* api;
        uint64_t handle;
        uint32_t number;
    };
    std::vector<PassDevice> passDevices_;
    // Each bound library's OnFrameFromRobot once, in ascending kind order (a library bound for two
    // kinds appears once): the robot-to-device path walks this instead of the map for every frame.
    using RobotFrameFn = decltype(_SimApiInterface_t::OnFrameFromRobot);
    std::array<RobotFrameFn, protocol::kDeviceFamilyCount> robotFrameHandlers_{};  // a library per family at most
    size_t robotFrameHandlerCount_ = 0;
    SimulatedClock clock_;

    DeviceToRobotQueue queue_{kDeviceToRobotCapacity};

    // A bit per device number (0..63, all an arbitration ID can carry) created as kind 3: both frame
    // paths ask for every frame, from several threads at once, so they read it without a lock.
    std::atomic<uint64_t> throughControllerBits_{0};

    // The latest device frame of each ID, stamped with the pass that delivers it. Entries stay once
    // made, so that a device sending its status frames costs no allocation per frame; a frame whose
    // pass is gone has been delivered.
    // A frame a device sends while its pass delivers (from inside a delivery) must not take the place
    // of the one that pass is still handing to the devices after it: that one is kept beside it.
    struct LatestFrame {
        can::_canframe_t frame;
        uint64_t pass;
        can::_canframe_t delivering{};
        uint64_t deliveringPass = 0;  // 0: none kept
        // The frame this pass delivers under the ID, null when none.
        const can::_canframe_t* ForPass(uint64_t thisPass) const {
            if (pass == thisPass) return &frame;
            return deliveringPass == thisPass ? &delivering : nullptr;
        }
    };
    std::mutex latestMutex_;
    // By ID; hashed, as every frame a device sends looks its ID up.
    std::unordered_map<uint32_t, LatestFrame> latest_;  // guarded by latestMutex_, as are the two below
    uint64_t nextPass_ = 1;                   // the pass that delivers frames stored from now on
    uint64_t storedForNextPass_ = 0;          // frames stored for nextPass_

    Worker worker_;  // last: the thread uses every member above
};

}  // namespace zorv::aldrith::platform
