/*
 * Publishes a connection thread's reports as relaxed atomic stores and hands them back as one
 * Snapshot. Each report stores its times before it passes the phase to Store.
 */
#include "networking/connection_activity.h"

namespace zorv::aldrith::networking {

ConnectionActivity::ConnectionActivity(int64_t acceptedMs, int64_t dueMs)
    : phase_(Phase::kHeader), dueMs_(dueMs), busySinceMs_(acceptedMs) {}

void ConnectionActivity::Idle(int64_t nowMs) {
    idleSinceMs_.store(nowMs, std::memory_order_relaxed);
    Store(Phase::kIdle);
}

void ConnectionActivity::Receiving(Phase phase, int64_t requestStartMs, int64_t dueMs) {
    // Only a report that follows Idle moves the busy start: with start 100 taken then, a further
    // report with start 250 leaves 100 in place.
    if (phase_.load(std::memory_order_relaxed) == Phase::kIdle) {
        busySinceMs_.store(requestStartMs, std::memory_order_relaxed);
    }
    dueMs_.store(dueMs, std::memory_order_relaxed);
    Store(phase);
}

void ConnectionActivity::Sending(int64_t dueMs) {
    dueMs_.store(dueMs, std::memory_order_relaxed);
    Store(Phase::kSending);
}

ConnectionActivity::Snapshot ConnectionActivity::Read() const {
    return {phase_.load(std::memory_order_relaxed), dueMs_.load(std::memory_order_relaxed),
            idleSinceMs_.load(std::memory_order_relaxed), busySinceMs_.load(std::memory_order_relaxed)};
}

}  // namespace zorv::aldrith::networking
