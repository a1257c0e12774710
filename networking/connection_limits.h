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

    // How a connection is ended from outside, and how a connection its peer has closed is told.
    struct SocketOps {
        // Ends a connection that gives way (unless its handler is at work: it then ends itself after
        // its reply): by default shuts its socket down both ways, which its thread sees as the end of
        // the stream. Runs under the table's lock while the connection is held, so the socket is
        // still open.
        std::function<void(int socket)> evict;
        // Of the sockets given, the ones whose peer has closed its side (by default: one poll).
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
    // Ends the connection admitted as id, if it is still held. Any thread.
    void Evict(int socket, uint64_t id);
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

    void EvictEntry(Entry& entry);
    // Marks the connections whose peer has closed; only needed when a cap is reached.
    void FindClosedByPeer();
    std::vector<Standing> Standings() const;

    SocketOps ops_;
    mutable std::mutex mutex_;
    Table entries_;
    uint64_t nextId_ = 1;
};

}  // namespace zorv::aldrith::networking
