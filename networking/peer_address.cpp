/*
 * Asks the kernel for a socket's remote end and reduces it to one integer.
 */
#include "networking/peer_address.h"

#include <netinet/in.h>
#include <sys/socket.h>

namespace zorv::aldrith::networking {

PeerAddress PeerAddressOf(int socket) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // A longer IPv6 address is truncated yet the call succeeds, so the family decides.
    const bool known = ::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
                       address.sin_family == AF_INET;
    return known ? ntohl(address.sin_addr.s_addr) : 0;
}

}  // namespace zorv::aldrith::networking
