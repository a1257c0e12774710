#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "diagnostics/backend/device_entry.h"
#include "diagnostics/control/plot_store.h"
#include "diagnostics/control/query.h"
#include "diagnostics/transport/diag_can_port.h"
#include "platform/worker.h"
#include "protocol/arbitration_id.h"

namespace zorv::aldrith::diagnostics {

// The motor controllers' status descramblers as the plotter names them: the protocol layer's one
// pair of routines with the motor controller's key tables, which the device layer uses too.
void Plotter_DescrambleScheme1(uint8_t data[8]);
void Plotter_DescrambleScheme2(uint8_t data[8], int deviceNumber);

// Samples named signals of one motor controller for the "plot" action. A stream session stays open
// on every frame of the target device; a 10 ms worker reads it, decodes the status frames of the
// selected channels into samples and keeps the newest in a bounded store, which every request
// returns whole.
class Plotter {
public:
    static constexpr uint32_t kTickMs = 10;
    static constexpr uint32_t kStopWaitMs = 100;
    static constexpr uint32_t kNoTarget = std::numeric_limits<uint32_t>::max();
    static constexpr uint32_t kSessionMask = protocol::arbid::kDeviceMask;  // one device, any API part
    static constexpr uint32_t kSessionDepth = 100;
    static constexpr uint32_t kFramesPerTick = 64;
    static constexpr uint32_t kInitialChannels = 0x3;  // "MotorOutput" and the selected sensor
    static constexpr uint32_t kSamplesPerChannel = 50;
    static constexpr int kSessionInvalid = -601;
    // The worker's rest before the first request names a device: that request wakes it, so this
    // only bounds the rest.
    static constexpr std::chrono::milliseconds kIdleRest{std::chrono::hours(1)};

    // startWorker false: no thread; the owner (a test) calls Step for each tick.
    explicit Plotter(DiagCanPort& port = PlatformCanPort(), bool startWorker = true);
    ~Plotter();
    Plotter(const Plotter&) = delete;
    Plotter& operator=(const Plotter&) = delete;

    // The "plot" action: writes "Points", "Count" and "Channels" (the mask before this request)
    // into reply first, then follows the device and the "channels" key. 0, or
    // ZORV_DI_FeatureNotSupported (nothing changes) when the device is not a motor controller.
    int HandleRequest(const DeviceEntry& device, const QueryMap& query, nlohmann::json& reply);
    // Ends the worker. The session stays open.
    void Stop();
    // One tick: opens the session when none is open, then decodes what it buffered.
    void Step();
    // How long the worker rests before its next tick: a tick once a device is followed, else until
    // a request wakes it (a library nobody plots costs no wake-up every 10 ms).
    std::chrono::milliseconds NextRest() const;

    // For tests.
    uint32_t ChannelMask() const { return channelMask_.load(); }
    const PlotStore& Store() const { return store_; }
    uint32_t Session() const;
    int ClosedLoopLayout() const;

private:
    void OpenSessionLocked();
    void CloseSessionLocked();
    void DecodeLocked();
    void DecodeFrame(const platform::can::_canframe_t& frame, uint32_t mask);

    DiagCanPort& port_;
    mutable std::mutex mutex_;
    uint32_t session_ = 0;
    std::string sessionBus_;  // where the open session lives
    std::string bus_;
    uint32_t target_ = kNoTarget;
    std::atomic<uint32_t> channelMask_{kInitialChannels};  // written under mutex_, read by requests first
    int closedLoopLayout_ = -1;  // unknown until a selected-sensor frame of PID loop 1 says
    PlotStore store_;
    std::array<platform::can::_canframe_t, kFramesPerTick> frames_{};
    platform::Worker worker_;  // last: its body uses every member above
};

}  // namespace zorv::aldrith::diagnostics
