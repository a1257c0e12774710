#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

namespace zorv::aldrith::networking {

// What a connection thread is doing, as it reports it, read by the admission table without the
// thread's help when a newcomer needs a slot. Every phase a peer can stall in (sending a request,
// waiting to send the next, reading a reply) carries one figure: the time by which the peer's
// progress so far stops being enough (see Pace). The table compares connections of any phase by it.
//
// The table also asks a connection to give way through it. A connection whose handler is at work
// is never behind, and ending it would not stop the handler: it gives way itself, once its reply is
// sent. Asking and reporting meet in one atomic word, so that either the asker sees the handler at
// work and the thread sees the question when it leaves the handler, or the asker ends the
// connection itself.
class ConnectionActivity {
public:
    enum class Phase : uint8_t {
        kReceiving,  // waiting for a request, or receiving its header or body
        kHandling,   // the handler runs: the connection is never behind, and gives way after its reply
        kSending,    // a reply waits for the peer to read it
        kEnding,     // refused or closing: nothing more to serve, and it takes no slot
    };
    struct Snapshot {
        Phase phase;
        int64_t dueMs;  // when the progress so far stops being enough; never, while handling
    };
    static constexpr int64_t kNeverDue = std::numeric_limits<int64_t>::max();

    explicit ConnectionActivity(int64_t dueMs) : state_(static_cast<uint8_t>(Phase::kReceiving)), dueMs_(dueMs) {}

    // Reports what the thread now does. True once the connection has been asked to give way.
    bool Report(Phase phase, int64_t dueMs = kNeverDue) {
        dueMs_.store(dueMs, std::memory_order_relaxed);
        uint8_t state = state_.load(std::memory_order_relaxed);
        while (!state_.compare_exchange_weak(state, static_cast<uint8_t>((state & kAsked) | static_cast<uint8_t>(phase)),
                                             std::memory_order_acq_rel)) {
        }
        return (state & kAsked) != 0;
    }
    // Each field is read on its own: a snapshot taken while the thread moves on may pair a phase with
    // the due time of the one before, which only makes one choice of who gives way slightly stale.
    Snapshot Read() const {
        return {static_cast<Phase>(state_.load(std::memory_order_relaxed) & ~kAsked),
                dueMs_.load(std::memory_order_relaxed)};
    }
    // Asks the connection to give way. True when its handler is at work: its thread then gives way
    // once the reply is sent. False when the asker must end the connection itself.
    bool AskToGiveWay() {
        const uint8_t before = state_.fetch_or(kAsked, std::memory_order_acq_rel);
        return static_cast<Phase>(before & ~kAsked) == Phase::kHandling;
    }
    bool AskedToGiveWay() const { return (state_.load(std::memory_order_acquire) & kAsked) != 0; }

private:
    static constexpr uint8_t kAsked = 0x80;

    std::atomic<uint8_t> state_;  // the phase, and kAsked once asked to give way
    std::atomic<int64_t> dueMs_;
};

}  // namespace zorv::aldrith::networking
