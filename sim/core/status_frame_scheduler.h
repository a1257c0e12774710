#pragma once

#include <cstdint>
#include <vector>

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
    // keeps its phase. Until the nearest frame falls due the time is only added up: the engine
    // advances every device every millisecond, and a walk of all its frames each time would cost
    // far more than the few frames that fall due.
    template <typename Due>
    void Advance(int elapsedMs, Due&& due) {
        pendingMs_ += static_cast<uint64_t>(elapsedMs < 0 ? 0 : elapsedMs);
        if (pendingMs_ < untilNextDueMs_) return;
        const uint64_t elapsed = pendingMs_;
        pendingMs_ = 0;
        entriesVisited_ += entries_.size();
        for (Entry& entry : entries_) {
            entry.sinceMs += elapsed;
            if (entry.sinceMs < entry.periodMs) continue;
            entry.sinceMs %= entry.periodMs;
            due(entry.apiPart);
        }
        RecountUntilNextDue();
    }

    // Entries looked at by Advance so far: how a test sees that time alone walks nothing.
    uint64_t EntriesVisited() const { return entriesVisited_; }

private:
    struct Entry {
        uint32_t apiPart;
        uint32_t periodMs;
        uint64_t sinceMs;
    };
    // Adds the time not yet added to every entry; none of them falls due by it.
    void ApplyPending();
    void RecountUntilNextDue();

    // By ascending API part, side by side in memory: the walk runs on a thread that has just woken,
    // with little of the device left in the cache.
    std::vector<Entry> entries_;
    uint64_t pendingMs_ = 0;                // elapsed time not yet added to the entries
    uint64_t untilNextDueMs_ = UINT64_MAX;  // the least pending time at which some entry falls due
    uint64_t entriesVisited_ = 0;
};

}  // namespace zorv::aldrith::sim
