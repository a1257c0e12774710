#pragma once

#include <cstdint>
#include <string_view>

#include "networking/connection_activity.h"
#include "networking/pace.h"

namespace zorv::aldrith::networking {

// Sends the replies of one connection and watches how fast its peer reads them. While the peer
// keeps up, a reply goes at once into the socket's buffer. From the first reply that has to wait for
// the peer until the connection is next idle (pipelined replies included), what the peer has taken
// must keep the pace, or the connection falls behind it (see ConnectionActivity).
class ReplySender {
public:
    // wakeFd becomes readable once the connection is asked to give way; sendTimeoutMs: a peer that
    // takes nothing this long loses its connection.
    ReplySender(int socket, int wakeFd, ConnectionActivity& activity, const Pace& pace, int sendTimeoutMs)
        : socket_(socket), wakeFd_(wakeFd), activity_(activity), pace_(pace), sendTimeoutMs_(sendTimeoutMs) {}

    // Sends everything, resuming after partial sends and interruptions. False when the peer is gone,
    // took nothing for the send timeout, or the connection is asked to give way while the rest does
    // not fit in the socket's buffer: a connection giving way does not wait for its peer, so what it
    // sends is what the buffer takes at once.
    bool Send(std::string_view data);
    // The connection has nothing under way: the next wait starts a new stretch.
    void Idle() { waitingSinceMs_ = -1; }

private:
    int socket_;
    int wakeFd_;
    ConnectionActivity& activity_;
    Pace pace_;
    int sendTimeoutMs_;
    int64_t waitingSinceMs_ = -1;  // the stretch's first wait; -1: none since the last idle spell
    uint64_t takenBytes_ = 0;      // what the peer has taken since then
};

}  // namespace zorv::aldrith::networking
