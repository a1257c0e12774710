#pragma once

#include <cstdint>

namespace zorv::aldrith::networking {

// A connection's peer, as the server tells peers apart: its IPv4 address in host order.
using PeerAddress = uint32_t;

// The peer address of a connected socket; 0 when it is not IPv4 or cannot be read.
PeerAddress PeerAddressOf(int socket);

}  // namespace zorv::aldrith::networking
