#pragma once

// A motor controller with its buffered motion profile against a simulated motor controller: what the
// host sends is read from the simulation library's recorder, what the device holds from the
// motion-profile status, and point streams are made through the stream C functions.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include "capi/buff_traj_point_stream.h"
#include "lowlevel/mot_controller_control_frame.h"
#include "lowlevel/mot_controller_factory.h"
#include "lowlevel/mot_controller_with_buffer.h"
#include "support/sim_bus_fixture.h"
#include "protocol/trajectory_point_codec.h"
#include "platform/can/network_state_manager.h"
#include "zorv_aldrith/buff_traj_point_stream.h"
#include "zorv_aldrith/global.h"
#include "zorv_aldrith/sim.h"

namespace zorv::aldrith::testing_support {

using motorcontrol::lowlevel::MotControllerWithBuffer_LowLevel;
using motorcontrol::lowlevel::MotionProfileState;

inline constexpr double kPi = std::numbers::pi;

// The outputs of the motion-profile status getter.
struct ProfileStatus {
    ErrorCode rc = 0;
    uint64_t topBufferRem = 0;
    uint64_t topBufferCnt = 0;
    uint32_t btmBufferCnt = 0;
    bool hasUnderrun = false;
    bool isUnderrun = false;
    bool activePointValid = false;
    bool isLast = false;
    uint32_t profileSlotSelect0 = 0;
    uint32_t outputEnable = 0;
    uint32_t timeDurMs = 0;
    uint32_t profileSlotSelect1 = 0;
};

inline ProfileStatus ReadProfileStatus(MotControllerWithBuffer_LowLevel& controller) {
    ProfileStatus s;
    s.rc = controller.GetMotionProfileStatus(&s.topBufferRem, &s.topBufferCnt, &s.btmBufferCnt, &s.hasUnderrun,
                                             &s.isUnderrun, &s.activePointValid, &s.isLast, &s.profileSlotSelect0,
                                             &s.outputEnable, &s.timeDurMs, &s.profileSlotSelect1);
    return s;
}

// The robot stays enabled for the rest of the test.
inline void EnableRobot() { c_FeedEnable(600000); }

// The stored control frame of an ID, or nothing when none is stored.
inline std::optional<Payload> StoredControlFrame(uint32_t arbId) {
    uint64_t word = 0;
    if (platform::can::NetworkStateManager::GetInstance().GetControlFrame("", arbId, word) != 0) return std::nullopt;
    Payload out{};
    motion::PayloadToBytes(word, out.data());
    return out;
}

// The frames of one ID the device was shown, each periodic repeat collapsed into one.
inline std::vector<Payload> DistinctFramesSentTo(const sim::TestHooks& hooks, uint32_t arbId) {
    std::vector<Payload> out;
    for (const Payload& p : FramesSentTo(hooks, arbId)) {
        if (out.empty() || out.back() != p) out.push_back(p);
    }
    return out;
}

// The points among them: frames with a non-zero sequence.
inline std::vector<Payload> PointsSentTo(const sim::TestHooks& hooks, uint32_t pointId) {
    std::vector<Payload> out;
    for (const Payload& p : DistinctFramesSentTo(hooks, pointId)) {
        if (motion::DecodePointFrame(p.data()).sequence != 0) out.push_back(p);
    }
    return out;
}

// Mode and demand0 of a main control frame.
struct Demand {
    uint32_t mode;
    int32_t demand0;
    bool operator==(const Demand&) const = default;
};

inline Demand DemandOf(const Payload& frame) {
    namespace cf = motorcontrol::lowlevel::control_frame;
    return Demand{cf::GetField(frame.data(), cf::kMode), cf::ReadDemand0(frame.data())};
}

// The commands of the main control frame in the order the device saw them, repeats collapsed.
inline std::vector<Demand> DemandsSentTo(const sim::TestHooks& hooks, uint32_t mainId) {
    std::vector<Demand> out;
    for (const Payload& p : FramesSentTo(hooks, mainId)) {
        const Demand d = DemandOf(p);
        if (out.empty() || !(out.back() == d)) out.push_back(d);
    }
    return out;
}

inline bool LastDemandSentIs(const sim::TestHooks& hooks, uint32_t mainId, Demand demand) {
    const std::vector<Demand> demands = DemandsSentTo(hooks, mainId);
    return !demands.empty() && demands.back() == demand;
}

// Those in a motion-profile mode (6 or 10): what the profile commanded, without what came before.
inline std::vector<Demand> ProfileDemandsSentTo(const sim::TestHooks& hooks, uint32_t mainId) {
    std::vector<Demand> out;
    for (const Demand& d : DemandsSentTo(hooks, mainId)) {
        if (d.mode == 6 || d.mode == 10) out.push_back(d);
    }
    return out;
}

// A stream of `points` points that moves smoothly (half a cosine) from 0 to `distance` sensor
// units, each point lasting durationMs; the last one is flagged. The handle is registered with the
// stream C functions.
inline void* CreateSmoothMoveStream(int points, int durationMs, double distance) {
    void* handle = c_BuffTrajPointStream_Create1();
    const double totalMs = static_cast<double>(points) * durationMs;
    for (int i = 1; i <= points; ++i) {
        const double t = i * durationMs / totalMs;
        const double position = distance * (1.0 - std::cos(kPi * t)) / 2.0;
        // Sensor units per 100 ms.
        const double velocity = distance * kPi / 2.0 * std::sin(kPi * t) / totalMs * 100.0;
        c_BuffTrajPointStream_Write(handle, 0, 0, i == points, false, durationMs, false, position, velocity, 0.0, 0.0,
                                    0.0, 0.0);
    }
    return handle;
}

inline std::shared_ptr<motion::BuffTrajPointStream_LowLevel> ShareStream(void* handle) {
    std::shared_ptr<motion::BuffTrajPointStream_LowLevel> stream;
    EXPECT_EQ(capi::ShareTrajectoryPointStream(handle, &stream), 0);
    return stream;
}

// Base of the motion-profile tests: a brushed-model controller on the simulated bus, with the
// library's recorder on.
class MotControllerWithBufferTest : public ::testing::Test {
protected:
    static constexpr int kDeviceNumber = 7;

    void SetUp() override {
        KeepDiagnosticsServerQuiet();
        hooks_.StartRecording();
        controller_ = motorcontrol::lowlevel::CreateMotControllerLowLevel(kDeviceNumber, "Morvo QRK", "");
        ASSERT_NE(controller_, nullptr);
    }
    void TearDown() override {
        controller_.reset();
        c_BuffTrajPointStream_DestroyAll();
    }

    uint32_t Id(uint32_t apiPart) const { return controller_->GetBaseID() | apiPart; }

    // Runs the buffer processor until `done` holds; false when it never does.
    template <typename Pred>
    bool ProcessUntil(Pred done) {
        return WaitUntil([&] {
            controller_->ProcessMotionProfileBuffer();
            return done();
        });
    }

    uint32_t TopCount() {
        uint32_t count = 0;
        EXPECT_EQ(controller_->GetMotionProfileTopLevelBufferCount(&count), 0);
        return count;
    }

    sim::TestHooks& hooks_ = HooksOf(platform::DeviceType::MorvoQRK);
    std::unique_ptr<MotControllerWithBuffer_LowLevel> controller_;
};

}  // namespace zorv::aldrith::testing_support
