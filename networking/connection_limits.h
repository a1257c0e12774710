#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <vector>

#include "networking/admission_policy.h"
#include "networking/connection_activity.h"
#include "networking/peer_address.h"

namespace zorv::aldrith::networking {

// The connections a server holds, and the admission of newcomers by the rules of Admit
// (admission_policy.h).
// Threads of connections on their way out (given way, closed by their peer) are bounded too: the
// table holds at most maxConnections + maxLeaving connections, whatever their state.
class ConnectionLimits {
public:
    using Caps = AdmissionCaps;

    // How the table learns which peers have gone.
    struct SocketOps {
        // Of the sockets given, the ones whose peer has closed its side with nothing left between
        // them (see Standing::peerClosed; by default: one poll, and the bytes still queued either
        // way of those that show a close).
        std::function<std::vector<bool>(const std::vector<int>& sockets)> closedByPeer;
    };

    explicit ConnectionLimits(SocketOps ops = {});

    // Holds a socket accepted at nowMs from peer, due (see ConnectionActivity) at dueMs, or returns
    // false when it may not be served.
    bool Admit(const Caps& caps, int socket, PeerAddress peer, int64_t nowMs, int64_t dueMs);
    // The activity record of a held socket; valid until Leave(socket). Null when not held.
    ConnectionActivity* ActivityOf(int socket);
    // Identifies one admission of a socket (a socket number is reused once closed); 0 when the
    // socket is not held.
    uint64_t IdOf(int socket) const;
    // Asks the connection admitted as id to give way, if it is still held. Any thread.
    void Evict(int socket, uint64_t id);
    // Asks every connection held to give way (the server stops).
    void EvictAll();
    // Lets the socket go. Call before closing it.
    void Leave(int socket);

private:
    struct Entry {
        Entry(int s, PeerAddress p, uint64_t i, int64_t dueMs) : socket(s), peer(p), id(i), activity(dueMs) {}
        int socket;
        PeerAddress peer;
        uint64_t id;
        bool evicted = false;
        bool peerClosed = false;
        ConnectionActivity activity;
    };
    using Table = std::list<Entry>;  // in the order admitted; an entry stays put while it is held

    static void EvictEntry(Entry& entry);
    // Marks the connections whose peer has closed; only needed when a cap is reached.
    void FindClosedByPeer();
    std::vector<Standing> Standings() const;

    SocketOps ops_;
    mutable std::mutex mutex_;
    Table entries_;
    uint64_t nextId_ = 1;
};

}  // namespace zorv::aldrith::networking
