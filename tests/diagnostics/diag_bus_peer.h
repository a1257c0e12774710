#pragma once

// The far side of the diagnostic bus for the transport and inventory tests: a bound simulation
// library without devices (so nothing on the bus answers but the test), whose injector plays the
// devices and whose recorder shows what the diagnostics side sent.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/can/can_comm.h"
#include "platform/sim/sim_engine.h"
#include "platform/sim/sim_platform.h"
#include "support/sim_bus_fixture.h"
#include "support/sim_test_util.h"

namespace zorv::aldrith::testing_support {

class DiagBusPeer {
public:
    // Binds the encoder library and starts its recorder. No device is created: a library keeps the
    // devices it made for the life of the process, and they answer the diagnostic broadcasts.
    DiagBusPeer() : hooks_(HooksOf(platform::DeviceType::Vortisk)) {
        EXPECT_EQ(platform::SimEngine::Instance().LoadLibrary(platform::DeviceType::Vortisk), 0);
        hooks_.StartRecording();
        Flush();
        hooks_.ClearEvents();  // only what this test's code sends
    }

    sim::TestHooks& Hooks() { return hooks_; }

    // Sends a frame as a device would, without waiting for it.
    void Inject(uint32_t arbId, const Payload& data) { ASSERT_EQ(hooks_.Inject(arbId, data.data(), 8), 0); }
    // Sends a frame and waits until the robot side's stream sessions hold it (and every frame sent
    // before it: the device-to-robot queue keeps their order).
    void InjectAndWait(uint32_t arbId, const Payload& data) { ASSERT_TRUE(InjectAndAwait(hooks_, arbId, data)); }
    // Waits until every frame injected so far has reached the stream sessions.
    void Flush() { InjectAndWait(kMarkerId, Payload{}); }

    std::vector<Payload> SentTo(uint32_t arbId) const { return FramesSentTo(hooks_, arbId); }

    // An ID that no diagnostic filter lets through.
    static constexpr uint32_t kMarkerId = 0x0A041001;

private:
    sim::TestHooks& hooks_;
};

}  // namespace zorv::aldrith::testing_support
