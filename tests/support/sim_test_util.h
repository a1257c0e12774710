#pragma once

// Helpers shared by the tests of the simulated bus and the simulation engine.

#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "platform/sim/sim_platform.h"
#include "sim/sim_test_hooks.h"

namespace zorv::aldrith::testing_support {

// Polls until pred() holds or the timeout passes; for waiting on background threads. The timeout
// only bounds a failing test, nothing asserts on how long the wait took.
template <typename Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Installs a manual clock for the rest of the process. Never freed: background threads may read it
// until the process ends.
inline platform::ManualClock& InstallManualClock() {
    static platform::ManualClock* const clock = new platform::ManualClock();
    platform::SetClockForTesting(clock);
    return *clock;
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

// The frames of one kind recorded by its library's hooks.
inline std::vector<sim::RecordedEvent> EventsOfKind(const sim::TestHooks& hooks, sim::RecordedEvent::Kind kind) {
    std::vector<sim::RecordedEvent> out;
    for (auto& e : hooks.Events()) {
        if (e.kind == kind) out.push_back(e);
    }
    return out;
}

}  // namespace zorv::aldrith::testing_support
