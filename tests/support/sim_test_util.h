#pragma once

// Helpers shared by the tests of the simulated bus and the simulation engine.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "platform/clock.h"
#include "platform/sim/sim_platform.h"
#include "sim/sim_test_hooks.h"
#include "support/wait_until.h"

namespace zorv::aldrith::testing_support {

// Installs a manual clock for the rest of the process. Never freed: background threads may read it
// until the process ends.
inline platform::ManualClock& InstallManualClock() {
    static platform::ManualClock* const clock = new platform::ManualClock();
    platform::SetClockForTesting(clock);
    return *clock;
}

// Waits until device `deviceNumber` of the hooks' library has been updated at least once from now
// and has run `ms` of its own time: the positive marker after which a frame it was due to send, or a
// change it was due to make, would have shown. With `ms` 0, it waits for one pass of the engine: the
// engine's first pass only takes its first reading of the clock, so time moved on a manual clock
// before that pass never reaches the devices, and time moved after it reaches them at the next.
// Records from now on.
inline bool AwaitSimulatedMs(sim::TestHooks& hooks, uint32_t deviceNumber, int ms) {
    hooks.StartRecording();
    const size_t first = hooks.EventCount();
    bool updated = false;
    int64_t ran = 0;
    size_t seen = first;
    return WaitUntil([&] {
        const std::vector<sim::RecordedEvent> events = hooks.EventsFrom(seen);
        seen += events.size();
        for (const sim::RecordedEvent& e : events) {
            if (e.kind != sim::RecordedEvent::Kind::Update || e.deviceNumber != deviceNumber) continue;
            updated = true;
            ran += e.elapsedMs;
        }
        return updated && ran >= ms;
    });
}

// The hooks of the library that serves a kind.
inline sim::TestHooks& HooksOf(platform::DeviceType type) {
    switch (type) {
        case platform::DeviceType::MorvoQRK:
            return *ZorvSimMorvoQRK_TestHooks();
        case platform::DeviceType::PellanTVK:
            return *ZorvSimPellanTVK_TestHooks();
        case platform::DeviceType::TirrelIMU:
        case platform::DeviceType::TirrelIMUThroughMotController:
            return *ZorvSimTirrelIMU_TestHooks();
        case platform::DeviceType::MorvoZD:
            return *ZorvSimMorvoZD_TestHooks();
        case platform::DeviceType::Vortisk:
            return *ZorvSimVortisk_TestHooks();
    }
    return *ZorvSimMorvoQRK_TestHooks();
}

inline constexpr platform::DeviceType kAllKinds[] = {
    platform::DeviceType::MorvoQRK,  platform::DeviceType::PellanTVK,
    platform::DeviceType::TirrelIMU, platform::DeviceType::TirrelIMUThroughMotController,
    platform::DeviceType::MorvoZD,   platform::DeviceType::Vortisk,
};
static_assert(std::size(kAllKinds) == platform::kDeviceTypeCount, "every simulated kind of the families table");

// The frames of one kind recorded by its library's hooks.
inline std::vector<sim::RecordedEvent> EventsOfKind(const sim::TestHooks& hooks, sim::RecordedEvent::Kind kind) {
    std::vector<sim::RecordedEvent> out;
    for (auto& e : hooks.Events()) {
        if (e.kind == kind) out.push_back(e);
    }
    return out;
}

}  // namespace zorv::aldrith::testing_support
