#pragma once

// A motor-controller object on the simulated bus without a simulated counterpart, so that a test
// decides every status frame the object sees: frames are injected as if the device had sent
// them, and the parameter frames the object sends are recorded where the device receives them.
//
// The clock is a manual one and the receive auto-cache is off. Each delivery first moves the clock a
// second ahead, so every earlier frame is stale, then waits until the new frames have crossed the bus
// into the receive cache; there they stay fresh while the clock stands still. Nothing asserts on
// time; the waits only bound a failing test.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lowlevel/mot_controller_lowlevel.h"
#include "platform/can/network_state_manager.h"
#include "platform/clock.h"
#include "platform/sim/sim_platform.h"
#include "support/rx_cache.h"
#include "support/sim_test_util.h"
#include "sim/sim_test_hooks.h"

namespace mc_test {

namespace ll = zorv::aldrith::motorcontrol::lowlevel;
namespace platform = zorv::aldrith::platform;
using platform::DeviceType;
using zorv::aldrith::ErrorCode;
using Frame = std::array<uint8_t, 8>;

inline constexpr ErrorCode kNotReceived = -3;
inline constexpr uint32_t kParamSetApi = 0x41880;

// The exact bytes of a parameter set frame, built here from the wire layout.
inline Frame ParamSetBytes(int param, int32_t value, int ordinal, uint8_t subValue = 0) {
    const auto v = static_cast<uint32_t>(value);
    return Frame{static_cast<uint8_t>(param >> 4),
                 static_cast<uint8_t>(((param & 15) << 4) | (ordinal & 15)),
                 static_cast<uint8_t>(v >> 24),
                 static_cast<uint8_t>(v >> 16),
                 static_cast<uint8_t>(v >> 8),
                 static_cast<uint8_t>(v),
                 0,
                 subValue};
}

struct Model {
    const char* name;
    DeviceType simType;
    uint32_t familyBase;
    bool zdKind;
    bool isPellan;
};
inline constexpr Model kMorvoQrk{"Morvo QRK", DeviceType::MorvoQRK, 0x02040000, false, false};
inline constexpr Model kPellanTvk{"Pellan TVK", DeviceType::PellanTVK, 0x01040000, false, true};
inline constexpr Model kMorvoZd{"Morvo ZD", DeviceType::MorvoZD, 0x02040000, true, false};

class MotControllerOnQuietBus : public ::testing::Test {
protected:
    static constexpr int kDeviceNumber = 5;
    static constexpr int kSimulatedDeviceRefused = -50;

    explicit MotControllerOnQuietBus(const Model& model = kMorvoQrk)
        : model_(model), clock_(zorv::aldrith::testing_support::InstallManualClock()) {
        zorv::aldrith::platform::can::NetworkStateManager::GetInstance().SetAutocacheLevel(0);
        // The object's simulated counterpart fails to come up, so no simulated device sends anything
        // (not even its firmware version): the library is bound, which is all injection needs.
        Hooks().SetCreateResult(kSimulatedDeviceRefused);
        device_ = std::make_unique<ll::MotController_LowLevel>(model.familyBase | kDeviceNumber, model.zdKind,
                                                               model.isPellan, model.name, std::string());
        Hooks().SetCreateResult(0);
        Hooks().StartRecording();
    }

    zorv::aldrith::sim::TestHooks& Hooks() const { return zorv::aldrith::testing_support::HooksOf(model_.simType); }
    uint32_t Id(uint32_t apiPart) const { return model_.familyBase | apiPart | kDeviceNumber; }
    ll::MotController_LowLevel& Device() { return *device_; }

    // Makes every earlier copy of every frame stale, then sends these frames as the device would
    // and waits until each is the fresh copy of its ID in the receive cache, so that the next getter
    // call decodes exactly these bytes.
    void Deliver(std::initializer_list<std::pair<uint32_t, Frame>> frames) {
        clock_.AdvanceMs(1000);
        for (const auto& [apiPart, bytes] : frames) {
            ASSERT_EQ(Hooks().Inject(Id(apiPart), bytes.data(), 8), 0);
            const bool arrived = zorv::aldrith::testing_support::WaitUntil([&] { return Fresh(apiPart) == bytes; });
            ASSERT_TRUE(arrived) << std::hex << Id(apiPart);
        }
    }
    void Deliver(uint32_t apiPart, const Frame& bytes) { Deliver({{apiPart, bytes}}); }

    // The receive cache's current copy of a frame, or nullopt while it has none that is fresh.
    std::optional<Frame> Fresh(uint32_t apiPart) {
        return zorv::aldrith::testing_support::CachedRxFrame(Id(apiPart), 255);
    }

    // The parameter set frames the device received since the last call.
    std::vector<Frame> TakeParamSets() {
        std::vector<Frame> out;
        for (const auto& e : Hooks().Events()) {
            if (e.kind != zorv::aldrith::sim::RecordedEvent::Kind::FrameFromRobot || e.arbId != Id(kParamSetApi))
                continue;
            Frame f{};
            for (size_t i = 0; i < f.size() && i < e.data.size(); ++i) f[i] = e.data[i];
            out.push_back(f);
        }
        Hooks().ClearEvents();
        return out;
    }

    Model model_;
    platform::ManualClock& clock_;
    std::unique_ptr<ll::MotController_LowLevel> device_;
};

}  // namespace mc_test
