#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "networking/peer_address.h"

namespace zorv::aldrith::networking {

// What a connection thread is doing, as it reports it; read when a slot has to be freed.
class ConnectionActivity {
public:
    // Between requests, since sinceMs.
    void Idle(int64_t sinceMs);
    // A request's header block under way since startMs (a new connection is waiting for its first
    // request's header from the moment it was accepted), with bytes of it received so far.
    void ReceivingHeader(int64_t startMs, uint64_t bytes);
    // A request's body under way; the request began at startMs and bytes of it are in.
    void ReceivingBody(int64_t startMs, uint64_t bytes);
    // Running the handler or sending the reply: never taken away.
    void Handling();

private:
    friend class ConnectionLimits;
    enum Phase : uint8_t { kIdle, kHeader, kBody, kHandling };
    void Set(Phase phase, int64_t sinceMs, uint64_t bytes);
    std::atomic<uint8_t> phase_{kHeader};
    std::atomic<int64_t> sinceMs_{0};
    std::atomic<uint64_t> bytes_{0};
};

// Decides which connections a server keeps, so that no peer can lock others out, by idling, by
// sending slowly or by holding every slot from one address. A peer holds at most a few connections.
// When every slot is taken, a newcomer gets the slot of the connection furthest behind, of a peer
// holding at least as many as the newcomer's own:
//   1. the one idle longest (no request in progress);
//   2. else the one whose request header has been arriving longest, once it has had a short grace
//      (a real client sends its header in one packet or two);
//   3. else, for a peer holding fewer than its share of the slots, the slowest receiving connection
//      of the peer that holds the most.
// A peer whose connection was closed for slowness (its header overtaken as in 2., or a request
// past its deadline) takes no one's slot for a while: coming back slowly gains it nothing, and it
// gets in only where a slot is free.
class ConnectionLimits {
public:
    struct Caps {
        std::size_t maxConnections = 32;
        std::size_t maxPerPeer = 8;           // further connections of a peer are closed at once
        int64_t headerGraceMs = 1'000;        // a header arriving longer may give way to a newcomer
        int64_t slowPeerPenaltyMs = 30'000;   // how long a peer closed for slowness takes no slot
    };
    using Peer = PeerAddress;
    // Peers remembered as slow at once; beyond it the oldest are forgotten first.
    static constexpr std::size_t kMaxSlowPeers = 1024;

    // evict ends a connection from outside (by default: shuts its socket down both ways, which its
    // thread sees as the end of the stream). It runs under the table's lock, while the connection
    // is still registered, so its socket is still open.
    explicit ConnectionLimits(std::function<void(int socket)> evict = {});

    // Registers an accepted socket from peer, or returns false when it may not be served.
    bool Admit(const Caps& caps, int socket, Peer peer, int64_t nowMs);
    // Admit with the peer address of the socket.
    bool Admit(const Caps& caps, int socket, int64_t nowMs);
    // The activity record of a registered socket; valid until Leave(socket).
    ConnectionActivity* ActivityOf(int socket);
    // The socket's connection is being closed because its request was too slow: its peer is
    // remembered as slow from nowMs.
    void ClosedForSlowness(int socket, int64_t nowMs);
    // Unregisters the socket. Call before closing it.
    void Leave(int socket);
    // Registered connections that have not been evicted.
    std::size_t Count() const;
    // Of those, the ones between requests.
    std::size_t CountIdle() const;

private:
    struct Entry {
        explicit Entry(Peer p) : peer(p) {}
        Peer peer;
        bool evicted = false;
        ConnectionActivity activity;
    };
    using Table = std::map<int, Entry>;
    using Held = std::map<Peer, std::size_t>;

    bool Register(int socket, Peer peer, int64_t nowMs);
    void Evict(Table::iterator victim);
    // The connection in `phase` that entered it first, of a peer holding at least atLeast
    // connections, and only when it has been in it since before `before`; end() when none.
    Table::iterator ChooseOldest(ConnectionActivity::Phase phase, const Held& held, std::size_t atLeast,
                                 int64_t before);
    Table::iterator ChooseSlowest(Peer fromPeer, int64_t nowMs);
    bool IsSlowPeer(const Caps& caps, Peer peer, int64_t nowMs) const;
    void RememberSlowPeer(Peer peer, int64_t nowMs);

    std::function<void(int)> evict_;
    mutable std::mutex mutex_;
    Table entries_;
    std::map<Peer, int64_t> slowPeers_;  // peer -> when it was last closed for slowness
};

}  // namespace zorv::aldrith::networking
