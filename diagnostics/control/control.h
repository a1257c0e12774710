#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "diagnostics/backend/device_entry.h"
#include "diagnostics/control/query.h"
#include "diagnostics/transport/diag_can_port.h"
#include "platform/worker.h"
#include "protocol/bit_field.h"
#include "protocol/common_frames.h"

namespace zorv::aldrith::diagnostics {

// Drives one motor controller for the "control" action. Each request carries the whole drive
// state; it is packed into one diagnostic control frame and latched, and a 10 ms worker re-sends
// the latched frame while requests keep coming. Ten ticks without a request and the frame stops
// (the deadman), so a tool that goes away leaves the motor in neutral.
class Control {
public:
    using Frame = std::array<uint8_t, 8>;

    static constexpr uint32_t kTickMs = 10;
    static constexpr uint32_t kDeadmanMs = 100;   // sends while the age is below this
    static constexpr uint32_t kAgeAtStart = 65535;  // nothing is sent before the first request
    // The worker's rest while no request is live: a request wakes it, so this only bounds the rest.
    static constexpr std::chrono::milliseconds kIdleRest{std::chrono::hours(1)};
    static constexpr uint32_t kRobotEnableId = protocol::common_frames::kRobotEnableId;
    // The first two bytes of the robot-enable frame, enabled: all it sends of it.
    static constexpr std::array<uint8_t, 2> kRobotEnableData = [] {
        std::array<uint8_t, protocol::kFrameBytes> frame{};
        protocol::WriteFlag(frame.data(), protocol::common_frames::kRobotEnabled, true);
        std::array<uint8_t, 2> sent{};
        std::copy_n(frame.begin(), sent.size(), sent.begin());
        return sent;
    }();

    // startWorker false: no thread; the owner (a test) calls Step for each tick.
    explicit Control(DiagCanPort& port = PlatformCanPort(), bool startWorker = true);
    ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // The "control" action: 0, or ZORV_DI_FeatureNotSupported (nothing changes) when the device
    // is not a motor controller.
    int HandleRequest(const DeviceEntry& device, const QueryMap& query);
    // Ends the worker; later requests are still latched but nothing is sent.
    void Stop();
    // One tick: ages the request and sends what the flags ask while the deadman allows.
    void Step();
    // How long the worker rests before its next tick: a tick while a request is live, else until
    // the next request wakes it (a library nobody drives costs no wake-up every 10 ms).
    std::chrono::milliseconds NextRest() const;

    // The frame a query asks for, check bit clear.
    static Frame PackFrame(const QueryMap& query);
    // The frame with its check bit applied.
    static Frame WithCheckBit(Frame frame);

    // For tests.
    Frame LatchedFrame() const;
    Frame OutgoingFrame() const;
    uint32_t RequestAgeMs() const;

private:
    DiagCanPort& port_;
    mutable std::mutex mutex_;
    std::string bus_;
    uint32_t arbId_ = 0;
    bool robotEnable_ = false;
    bool controlEnable_ = false;
    uint32_t ageMs_ = kAgeAtStart;
    bool dirty_ = true;  // the check bit is applied at the next tick, only when the frame changed
    Frame latched_{};
    Frame outgoing_{};
    platform::Worker worker_;  // last: its body uses every member above
};

}  // namespace zorv::aldrith::diagnostics
