#pragma once

// The LED controller has no simulation library: a simulated motor controller carries a test bench
// that sends the controller's status frames (BenchFrame) while the library's recorder shows what the
// host sends. Shared by the device-layer and C tests of the family.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "support/rx_cache.h"
#include "support/sim_bus_fixture.h"
#include "platform/can/network_state_manager.h"
#include "protocol/lumetta_frames.h"
#include "zorv_aldrith/sim.h"

namespace zorv::aldrith::testing_support {

class LumettaBench {
public:
    static constexpr int kCarrier = 5;  // a simulated motor controller

    explicit LumettaBench(int ledNumber) : led_(ledNumber) {}

    // Binds the carrier's library and starts its recorder.
    void Start() {
        KeepDiagnosticsServerQuiet();
        hooks_.StartRecording();
        ASSERT_EQ(c_SimCreate(ZA_SIM_MORVO_QRK, kCarrier), 0);
    }

    // Start, with the controller reporting a firmware version from then on.
    void StartWithFirmware(uint8_t major, uint8_t minor) {
        Start();
        FeedFirmware(major, minor);
    }

    uint32_t Id(uint32_t apiPart) const { return protocol::lumetta::kFamilyBase | apiPart | static_cast<uint32_t>(led_); }

    // Sends a status frame of the controller every 20 ms until stopped; returns once the host holds it.
    void Feed(uint32_t apiPart, const Payload& data) {
        char name[64];
        std::snprintf(name, sizeof name, "BenchFrame %X %02X%02X%02X%02X%02X%02X%02X%02X", Id(apiPart), data[0],
                      data[1], data[2], data[3], data[4], data[5], data[6], data[7]);
        ASSERT_EQ(c_SimSetPhysicsInput(ZA_SIM_MORVO_QRK, kCarrier, name, 20), 0) << name;
        ASSERT_TRUE(WaitUntil([&] { return Received(Id(apiPart)) == data; })) << name;
    }
    // Stops sending a status frame; it goes stale 250 ms later.
    void StopFeeding(uint32_t apiPart) {
        char name[32];
        std::snprintf(name, sizeof name, "BenchFrame %X", Id(apiPart));
        ASSERT_EQ(c_SimSetPhysicsInput(ZA_SIM_MORVO_QRK, kCarrier, name, -1), 0);
    }
    void FeedFirmware(uint8_t major, uint8_t minor) {
        Feed(protocol::lumetta::api::kFirmwareVersion, Payload{major, minor, 0, 0, 0, 0, 0, 0});
    }
    void FeedAnimationCount(uint8_t count) {
        Feed(protocol::lumetta::api::kStatusAnimations, Payload{0, 0, 0, 0, 0, count, 0, 0});
    }

    // The latest frame of a full ID the host has received, if any.
    static std::optional<Payload> Received(uint32_t arbId) { return CachedRxFrame(arbId, 250); }

    // The latest frame of a full ID the host sent, as the carrier's library was shown it.
    std::optional<Payload> LatestSent(uint32_t arbId) const {
        const std::vector<Payload> frames = FramesSentTo(hooks_, arbId);
        if (frames.empty()) return std::nullopt;
        return frames.back();
    }
    // Waits until the latest frame the host sent on arbId is `expected`.
    bool Sends(uint32_t arbId, const Payload& expected) const {
        return WaitUntil([&] { return LatestSent(arbId) == expected; });
    }
    bool EverSent(uint32_t arbId) const { return !FramesSentTo(hooks_, arbId).empty(); }

    // The periodic control frame the host keeps for a full ID, if it keeps one.
    static std::optional<Payload> Stored(uint32_t arbId) {
        uint64_t word = 0;
        if (platform::can::NetworkStateManager::GetInstance().GetControlFrame("", arbId, word) != 0) {
            return std::nullopt;
        }
        Payload data{};
        std::memcpy(data.data(), &word, 8);
        return data;
    }

private:
    int led_;
    sim::TestHooks& hooks_ = HooksOf(platform::DeviceType::MorvoQRK);
};

// The bytes of a frame, for failure messages.
inline std::string Hex(const std::optional<Payload>& data) {
    if (!data) return "(none)";
    std::string text;
    char byte[4];
    for (const uint8_t b : *data) {
        std::snprintf(byte, sizeof byte, "%02X ", b);
        text += byte;
    }
    return text;
}

}  // namespace zorv::aldrith::testing_support
