#include "sim/core/status_frame_scheduler.h"

namespace zorv::aldrith::sim {

void StatusFrameScheduler::SetPeriod(uint32_t apiPart, uint32_t periodMs) {
    if (periodMs == 0) {
        entries_.erase(apiPart);
        return;
    }
    entries_[apiPart] = Entry{periodMs, 0};
}

uint32_t StatusFrameScheduler::Period(uint32_t apiPart) const {
    const auto found = entries_.find(apiPart);
    return found == entries_.end() ? 0 : found->second.periodMs;
}

}  // namespace zorv::aldrith::sim
