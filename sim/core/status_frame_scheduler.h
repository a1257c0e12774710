#pragma once

#include <cstdint>
#include <map>

namespace zorv::aldrith::sim {

// When each periodic status frame of a simulated device falls due. Driven only by the elapsed time
// handed to Update, so a run is the same whatever the host's timing.
class StatusFrameScheduler {
public:
    // Sets the period of a frame (by API part); 0 stops it. A new period starts counting from now.
    void SetPeriod(uint32_t apiPart, uint32_t periodMs);
    // The frame's period, 0 when it is not scheduled.
    uint32_t Period(uint32_t apiPart) const;

    // Advances by elapsedMs and calls due(apiPart) for every frame whose period has passed, in
    // ascending API order. After a long gap a frame falls due once, not once per missed period, and
    // keeps its phase.
    template <typename Due>
    void Advance(int elapsedMs, Due&& due) {
        const auto elapsed = static_cast<uint64_t>(elapsedMs < 0 ? 0 : elapsedMs);
        for (auto& [apiPart, entry] : entries_) {
            entry.sinceMs += elapsed;
            if (entry.sinceMs < entry.periodMs) continue;
            entry.sinceMs %= entry.periodMs;
            due(apiPart);
        }
    }

private:
    struct Entry {
        uint32_t periodMs;
        uint64_t sinceMs;
    };
    std::map<uint32_t, Entry> entries_;
};

}  // namespace zorv::aldrith::sim
