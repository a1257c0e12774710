#pragma once

#include <atomic>
#include <cstdint>

namespace zorv::aldrith::networking {

// What a connection thread is doing, as it reports it, read by the admission table without the
// thread's help when a newcomer needs a slot. Every phase a peer can stall in (sending a request,
// waiting to send the next, reading a reply) carries one figure: the time by which the peer's
// progress so far stops being enough (see Pace). The table compares connections of any phase by it.
class ConnectionActivity {
public:
    enum class Phase : uint8_t {
        kReceiving,  // waiting for a request, or receiving its header or body
        kHandling,   // the handler runs: never taken away, as ending the connection would not stop it
        kSending,    // a reply waits for the peer to read it
        kEnding,     // refused or closing: nothing more to serve, and it takes no slot
    };
    struct Snapshot {
        Phase phase;
        int64_t dueMs;  // receiving, sending: when the progress so far stops being enough
    };

    explicit ConnectionActivity(int64_t dueMs) : phase_(Phase::kReceiving), dueMs_(dueMs) {}

    void Report(Phase phase, int64_t dueMs = 0) {
        dueMs_.store(dueMs, std::memory_order_relaxed);
        phase_.store(phase, std::memory_order_relaxed);
    }
    // Each field is read on its own: a snapshot taken while the thread moves on may pair a phase with
    // the due time of the one before, which only makes one choice of who gives way slightly stale.
    Snapshot Read() const { return {phase_.load(std::memory_order_relaxed), dueMs_.load(std::memory_order_relaxed)}; }

private:
    std::atomic<Phase> phase_;
    std::atomic<int64_t> dueMs_;
};

}  // namespace zorv::aldrith::networking
