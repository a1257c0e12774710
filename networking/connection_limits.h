#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "networking/connection_activity.h"
#include "networking/peer_address.h"
#include "networking/peer_history.h"

namespace zorv::aldrith::networking {

// Decides which connections a server keeps, so that no peer can lock others out: not by idling,
// not by stalling in any phase (sending its header or its body, reading its replies), not by holding
// every slot from one address or from many. A peer holds at most a few connections; one at that cap
// gives up its own connection idle longest for a new one. When every slot is taken, a newcomer gets
// the slot of the first connection in this order:
//   1. one that is ending anyway (refused, draining);
//   2. the one idle longest, of a peer holding at least as many connections as the newcomer's;
//   3. the newest of a peer closed for slowness a short while ago (it gets no grace);
//   4. the one furthest behind the pace of its phase, once past its grace (its peer is then
//      remembered as slow);
//   5. the one busy longest past the hold time: a connection that keeps its pace but has held its
//      slot long gives way before a fresh one;
//   6. for a newcomer whose peer was served lately and never found slow since: the newest connection
//      still within its grace (in any phase but handling), of a peer without such a record;
//   7. for a peer holding fewer than its share of the slots: the connection least ahead of its pace
//      of the peer that holds the most.
// Otherwise the newcomer is turned away. A peer remembered as slow takes no one's slot: it gets in
// only where a slot is free. A handler at work is never interrupted, and a connection its peer has
// already closed counts for nothing; the threads of connections on their way out are bounded too.
class ConnectionLimits {
public:
    struct Caps {
        std::size_t maxConnections = 32;
        std::size_t maxPerPeer = 8;           // a newcomer past it takes its own peer's idle slot, or nothing
        int64_t headerGraceMs = 1'000;        // a header arriving longer may give way to a newcomer
        int64_t holdMs = 10'000;              // a connection busy longer may give way to a newcomer
        int64_t slowPeerPenaltyMs = 30'000;   // a peer closed for slowness first takes no slot this long
        std::size_t maxLeaving = 8;           // connections evicted or closed by their peer, not yet gone
    };
    using Peer = PeerAddress;

    // How a connection is ended from outside, and how a connection its peer has closed is told.
    struct SocketOps {
        // Ends a connection: by default shuts its socket down both ways, which its thread sees as the
        // end of the stream. Runs under the table's lock while the connection is registered, so the
        // socket is still open.
        std::function<void(int socket)> evict;
        // Of the sockets given, the ones whose peer has closed its side (by default: one poll).
        std::function<std::vector<bool>(const std::vector<int>& sockets)> closedByPeer;
    };

    explicit ConnectionLimits(SocketOps ops = {});

    // Registers an accepted socket from peer, or returns false when it may not be served.
    bool Admit(const Caps& caps, int socket, Peer peer, int64_t nowMs);
    // Admit with the peer address of the socket.
    bool Admit(const Caps& caps, int socket, int64_t nowMs);
    // The activity record of a registered socket; valid until Leave(socket).
    ConnectionActivity* ActivityOf(int socket);
    // Identifies one registration of a socket (a socket number is reused once closed); 0 when the
    // socket is not registered.
    uint64_t IdOf(int socket) const;
    // Ends the connection registered as id, if it still is. Any thread.
    void Evict(int socket, uint64_t id);
    // The socket's connection is being closed because it was too slow: its peer is remembered as
    // slow from nowMs.
    void ClosedForSlowness(const Caps& caps, int socket, int64_t nowMs);
    // A request of the socket's peer was answered at nowMs.
    void Served(int socket, int64_t nowMs);
    // Unregisters the socket. Call before closing it.
    void Leave(int socket);
    // Registered connections that still count: not evicted, not closed by their peer.
    std::size_t Count() const;
    // Of those, the ones between requests.
    std::size_t CountIdle() const;
    // Every registered connection, those on their way out included (each still has its thread).
    std::size_t Registered() const;

private:
    struct Entry {
        Entry(Peer p, uint64_t i, int64_t nowMs, int64_t dueMs) : peer(p), id(i), admittedMs(nowMs), activity(nowMs, dueMs) {}
        Peer peer;
        uint64_t id;
        int64_t admittedMs;
        bool evicted = false;
        bool closedByPeer = false;
        ConnectionActivity activity;
    };
    using Table = std::map<int, Entry>;
    using Held = std::map<Peer, std::size_t>;
    // Where a connection stands in the order of who gives way: lower tier first, then higher key.
    struct Rank {
        int tier;
        int64_t key;
    };

    bool Register(const Caps& caps, int socket, Peer peer, int64_t nowMs);
    void EvictEntry(Table::iterator victim);
    // Marks the connections whose peer has closed; only needed when a cap is reached.
    void FindClosedByPeer();
    Held HeldByPeer() const;
    void CountFor(Peer peer, std::size_t& total, std::size_t& mine) const;
    std::optional<Rank> RankOf(const Caps& caps, const Entry& entry, Peer newcomer, const Held& held,
                               std::size_t mine, int64_t nowMs) const;
    bool Counts(const Entry& entry) const { return !entry.evicted && !entry.closedByPeer; }

    SocketOps ops_;
    mutable std::mutex mutex_;
    Table entries_;
    PeerHistory history_;
    uint64_t nextId_ = 1;
};

}  // namespace zorv::aldrith::networking
