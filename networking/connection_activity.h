#pragma once

#include <atomic>
#include <cstdint>

namespace zorv::aldrith::networking {

// What a connection thread is doing, as it reports it. Read without the thread's help when a slot
// has to be freed: every phase a peer can stall (sending its header, sending its body, reading its
// replies) carries the time by which its progress so far stops being enough, so connections of any
// phase are compared by how far behind that pace they are.
class ConnectionActivity {
public:
    enum class Phase : uint8_t {
        kHeader,    // a request's header block under way; a new connection waits for its first
        kBody,      // a request's body under way
        kHandling,  // the handler runs: never taken away, as ending the connection would not stop it
        kSending,   // a reply waits for the peer to read it
        kIdle,      // between requests
        kClosing,   // refused or ending: nothing more to serve
    };
    struct Snapshot {
        Phase phase;
        int64_t dueMs;        // header, body, sending: when the progress so far stops being enough
        int64_t idleSinceMs;  // idle: since when
        int64_t busySinceMs;  // since the connection was last idle (or accepted)
    };

    // A new connection: waiting for its first header since its accept, due after dueMs.
    ConnectionActivity(int64_t acceptedMs, int64_t dueMs);

    void Idle(int64_t nowMs);
    // A request under way since requestStartMs (a busy stretch starts with it after an idle spell).
    void Receiving(Phase phase, int64_t requestStartMs, int64_t dueMs);
    void Handling() { Store(Phase::kHandling); }
    void Sending(int64_t dueMs);
    void Closing() { Store(Phase::kClosing); }

    Snapshot Read() const;

private:
    void Store(Phase phase) { phase_.store(phase, std::memory_order_relaxed); }

    // Each field is read on its own: a snapshot taken while the thread moves on may mix two phases'
    // times, which only makes one choice of a victim slightly stale.
    std::atomic<Phase> phase_;
    std::atomic<int64_t> dueMs_;
    std::atomic<int64_t> idleSinceMs_{0};
    std::atomic<int64_t> busySinceMs_;
};

}  // namespace zorv::aldrith::networking
