/*
 * Keeps the entries sorted by API part, so lookups are binary searches, and changes a period in a
 * fixed order: settle the owed time, edit the list, recount the nearest due time.
 */
#include "sim/core/status_frame_scheduler.h"

#include <algorithm>

namespace zorv::aldrith::sim {

void StatusFrameScheduler::SetPeriod(uint32_t apiPart, uint32_t periodMs) {
    // The other frames keep their phase: the time they were owed is added before the change.
    ApplyPending();
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), apiPart,
                                     [](const Entry& entry, uint32_t part) { return entry.apiPart < part; });
    const bool present = at != entries_.end() && at->apiPart == apiPart;
    if (periodMs == 0) {
        if (present) entries_.erase(at);
    } else if (present) {
        *at = Entry{apiPart, periodMs, 0};
    } else {
        entries_.insert(at, Entry{apiPart, periodMs, 0});
    }
    RecountUntilNextDue();
}

uint32_t StatusFrameScheduler::Period(uint32_t apiPart) const {
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), apiPart,
                                     [](const Entry& entry, uint32_t part) { return entry.apiPart < part; });
    return at != entries_.end() && at->apiPart == apiPart ? at->periodMs : 0;
}

void StatusFrameScheduler::ApplyPending() {
    if (pendingMs_ == 0) return;
    for (Entry& entry : entries_) entry.sinceMs += pendingMs_;
    pendingMs_ = 0;
}

// Needs pendingMs_ at 0 and each sinceMs below its periodMs, because the unsigned subtraction
// would wrap. Periods 10 and 100 with sinceMs 4 and 20 give min(6, 80) = 6. With no entries the
// result stays UINT64_MAX.
void StatusFrameScheduler::RecountUntilNextDue() {
    untilNextDueMs_ = UINT64_MAX;
    for (const Entry& entry : entries_) {
        untilNextDueMs_ = std::min<uint64_t>(untilNextDueMs_, entry.periodMs - entry.sinceMs);
    }
}

}  // namespace zorv::aldrith::sim
