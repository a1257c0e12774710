#include "sim/core/status_frame_scheduler.h"

#include <algorithm>

namespace zorv::aldrith::sim {

void StatusFrameScheduler::SetPeriod(uint32_t apiPart, uint32_t periodMs) {
    // The other frames keep their phase: the time they were owed is added before the change.
    ApplyPending();
    if (periodMs == 0) {
        entries_.erase(apiPart);
    } else {
        entries_[apiPart] = Entry{periodMs, 0};
    }
    RecountUntilNextDue();
}

uint32_t StatusFrameScheduler::Period(uint32_t apiPart) const {
    const auto found = entries_.find(apiPart);
    return found == entries_.end() ? 0 : found->second.periodMs;
}

void StatusFrameScheduler::ApplyPending() {
    if (pendingMs_ == 0) return;
    for (auto& [apiPart, entry] : entries_) entry.sinceMs += pendingMs_;
    pendingMs_ = 0;
}

void StatusFrameScheduler::RecountUntilNextDue() {
    untilNextDueMs_ = UINT64_MAX;
    for (const auto& [apiPart, entry] : entries_) {
        untilNextDueMs_ = std::min<uint64_t>(untilNextDueMs_, entry.periodMs - entry.sinceMs);
    }
}

}  // namespace zorv::aldrith::sim
