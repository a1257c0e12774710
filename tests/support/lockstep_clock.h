#pragma once

// Time moved by hand for tests in which a simulated device must keep driving. A simulated device
// stops driving once its enable frame or its control frame is 100 ms old in its own time, and the
// simulation's time follows the process clock. On a loaded machine the host's sender threads can
// be held back longer than that while the simulation's thread runs on, and the motor then coasts:
// right for the device, but not what a test of a motion means to see. With this clock the
// simulation only moves in short steps, and each step ends once the device has been shown a fresh
// frame of every ID that keeps it driving, so on any machine none of them grows too old. Nor does a
// step end before as much real time has passed: the host's own threads pace themselves in real
// time, and a simulation running ahead of them would see the host's feed late.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/can/network_state_manager.h"
#include "support/sim_test_util.h"

namespace zorv::aldrith::testing_support {

class LockstepClock {
public:
    static constexpr int kStepMs = 10;
    // The oldest a frame that keeps the device driving may be when a step ends: with the step during
    // which it may have come, still short of the device's 100 ms.
    static constexpr int64_t kMaxAgeMs = 60;

    // Installs the manual clock. `controlIds` are the control frames the device must keep seeing,
    // besides the enable frame, once the host has sent them. The hooks record from now on.
    LockstepClock(sim::TestHooks& hooks, std::vector<uint32_t> controlIds)
        : clock_(InstallManualClock()), hooks_(hooks), cursor_(hooks.EventCount()) {
        controlIds.push_back(platform::can::NetworkStateManager::kEnableFrameId);
        for (const uint32_t id : controlIds) lastShownMs_[id] = std::nullopt;
        hooks_.StartRecording();
    }

    // Moves time on by `ms`, step by step; false when the host stopped sending a frame the device
    // needs (the wait for it only bounds a failing test).
    bool Advance(int ms) {
        for (int moved = 0; moved < ms; moved += kStepMs) {
            const int64_t before = platform::SteadyMs();
            const int step = std::min(kStepMs, ms - moved);
            const auto stepEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(step);
            clock_.AdvanceMs(step);
            if (!WaitUntil([&] { return FreshSince(before) && std::chrono::steady_clock::now() >= stepEnd; })) {
                return false;
            }
        }
        return true;
    }

    // Steps until `done` holds, for at most `limitMs` of simulated time; false when it never does.
    template <typename Pred>
    bool AdvanceUntil(Pred done, int limitMs) {
        for (int moved = 0; !done(); moved += kStepMs) {
            if (moved >= limitMs || !Advance(kStepMs)) return false;
        }
        return true;
    }

private:
    // Takes in the frames recorded since the last look, each counted as shown at `stepStartMs` (the
    // earliest it can have come), and says whether none of the watched frames is too old.
    bool FreshSince(int64_t stepStartMs) {
        const std::vector<sim::RecordedEvent> events = hooks_.EventsFrom(cursor_);
        cursor_ += events.size();
        for (const sim::RecordedEvent& e : events) {
            const auto watched = lastShownMs_.find(e.arbId);
            if (e.kind == sim::RecordedEvent::Kind::FrameFromRobot && watched != lastShownMs_.end()) {
                watched->second = stepStartMs;
            }
        }
        const int64_t now = platform::SteadyMs();
        return std::all_of(lastShownMs_.begin(), lastShownMs_.end(),
                           [&](const auto& shown) { return !shown.second || now - *shown.second <= kMaxAgeMs; });
    }

    platform::ManualClock& clock_;
    sim::TestHooks& hooks_;
    size_t cursor_;
    std::map<uint32_t, std::optional<int64_t>> lastShownMs_;  // none until first shown
};

}  // namespace zorv::aldrith::testing_support
