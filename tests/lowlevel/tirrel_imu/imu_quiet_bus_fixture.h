#pragma once

// An IMU object on the simulated bus without a simulated counterpart, so that a test decides every
// status frame the object sees: frames are injected as if the IMU had sent them, and the frames the
// object sends are recorded where the simulation library receives them.
//
// The clock is a manual one and the receive auto-cache is off. Each delivery first moves the clock a
// second ahead, so every earlier frame is stale, then waits until the new frame has crossed the bus
// into the receive cache, where it stays fresh while the clock stands still.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/sim_bus_fixture.h"
#include "lowlevel/tirrel_imu_lowlevel.h"
#include "platform/can/network_state_manager.h"
#include "platform/clock.h"
#include "support/rx_cache.h"
#include "support/sim_test_util.h"
#include "sim/sim_test_hooks.h"

namespace imu_test {

namespace ll = zorv::aldrith::lowlevel;
using Frame = std::array<uint8_t, 8>;
using zorv::aldrith::ErrorCode;

inline constexpr ErrorCode kNotReceived = -3;
inline constexpr int kSimulatedDeviceRefused = -50;

struct ImuKind {
    bool throughMotorController;
    uint32_t familyBase;  // type and manufacturer bits of its IDs
};
inline constexpr ImuKind kOnBus{false, 0x15040000};
inline constexpr ImuKind kBehindController{true, 0x02040000};

class ImuOnQuietBus : public ::testing::Test {
protected:
    static constexpr int kDeviceNumber = 7;

    explicit ImuOnQuietBus(const ImuKind& kind = kOnBus, const std::string& hwVersion = "v2")
        : kind_(kind), clock_(zorv::aldrith::testing_support::InstallManualClock()) {
        zorv::aldrith::testing_support::KeepDiagnosticsServerQuiet();
        zorv::aldrith::platform::can::NetworkStateManager::GetInstance().SetAutocacheLevel(0);
        // The simulated IMU fails to come up, so nothing but the test sends IMU frames; the library
        // is bound, which is all injection needs.
        Hooks().SetCreateResult(kSimulatedDeviceRefused);
        device_ = ll::LowLevelTirrelImu::Create(kDeviceNumber, kind.throughMotorController, hwVersion, "");
        Hooks().SetCreateResult(0);
        Hooks().StartRecording();
    }

    static zorv::aldrith::sim::TestHooks& Hooks() { return *ZorvSimTirrelIMU_TestHooks(); }
    uint32_t Id(uint32_t apiPart) const { return kind_.familyBase | apiPart | kDeviceNumber; }
    ll::LowLevelTirrelImu& Imu() { return *device_; }

    // Makes every earlier frame stale, sends this one as the IMU would and waits until it is the
    // fresh copy of its ID in the receive cache.
    void Deliver(uint32_t apiPart, const Frame& bytes) {
        clock_.AdvanceMs(1000);
        ASSERT_EQ(Hooks().Inject(Id(apiPart), bytes.data(), 8), 0);
        ASSERT_TRUE(zorv::aldrith::testing_support::WaitUntil([&] { return Fresh(apiPart) == bytes; }))
            << std::hex << Id(apiPart);
    }
    // Leaves no fresh frame at all.
    void MakeEverythingStale() { clock_.AdvanceMs(1000); }

    std::optional<Frame> Fresh(uint32_t apiPart) {
        return zorv::aldrith::testing_support::CachedRxFrame(Id(apiPart), 255);
    }

    // The robot frames of one ID the library received since recording started.
    std::vector<Frame> Sent(uint32_t apiPart) const {
        std::vector<Frame> out;
        for (const auto& p : zorv::aldrith::testing_support::FramesSentTo(Hooks(), Id(apiPart))) out.push_back(p);
        return out;
    }

    ImuKind kind_;
    zorv::aldrith::platform::ManualClock& clock_;
    std::unique_ptr<ll::LowLevelTirrelImu> device_;
};

}  // namespace imu_test
