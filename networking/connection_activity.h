#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <stop_token>

namespace zorv::aldrith::networking {

// What a connection thread is doing, as it reports it, read by the admission table without the
// thread's help when a newcomer needs a slot. Every phase a peer can stall in (sending a request,
// waiting to send the next, reading a reply) carries one figure: the time by which the peer's
// progress so far stops being enough (see Pace). The table compares connections of any phase by it.
//
// The table also asks a connection to give way through it, and never ends a connection itself: the
// question wakes the connection's thread wherever it waits (for the peer's bytes, for room for its
// reply, or, through the stop token, in a handler that waits), and the thread ends the connection
// as its phase allows (see Connection).
class ConnectionActivity {
public:
    enum class Phase : uint8_t {
        kReceiving,  // waiting for a request, or receiving its header or body
        kHandling,   // at work on what it received (framing it, or its handler runs): never behind
        kSending,    // a reply waits for the peer to read it
        kEnding,     // refused or closing: nothing more to serve, and it takes no slot
    };
    struct Snapshot {
        Phase phase;
        int64_t dueMs;  // when the progress so far stops being enough; never, while handling
    };
    static constexpr int64_t kNeverDue = std::numeric_limits<int64_t>::max();

    explicit ConnectionActivity(int64_t dueMs) : phase_(Phase::kReceiving), dueMs_(dueMs) {}

    // Reports what the thread now does. True once the connection has been asked to give way.
    bool Report(Phase phase, int64_t dueMs = kNeverDue) {
        dueMs_.store(dueMs, std::memory_order_relaxed);
        phase_.store(phase, std::memory_order_relaxed);
        return AskedToGiveWay();
    }
    // Each field is read on its own: a snapshot taken while the thread moves on may pair a phase with
    // the due time of the one before, which only makes one choice of who gives way slightly stale.
    Snapshot Read() const { return {phase_.load(std::memory_order_relaxed), dueMs_.load(std::memory_order_relaxed)}; }

    // Asks the connection to give way. Any thread; asking again changes nothing.
    void AskToGiveWay() { giveWay_.request_stop(); }
    bool AskedToGiveWay() const { return giveWay_.stop_requested(); }
    // Requested once the connection is asked to give way.
    std::stop_token GiveWayToken() const { return giveWay_.get_token(); }

private:
    std::atomic<Phase> phase_;
    std::atomic<int64_t> dueMs_;
    std::stop_source giveWay_;
};

}  // namespace zorv::aldrith::networking
