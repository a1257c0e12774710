/*
 * Splits a millisecond count into the two fields of a socket timeout.
 */
#include "networking/socket_timeout.h"

#include <sys/socket.h>
#include <sys/time.h>

namespace zorv::aldrith::networking {

void SetSocketTimeout(int socket, int option, int ms) {
    timeval tv{};
    tv.tv_sec = ms / 1000;
    // 1500 ms gives 1 s and 500000 us.
    tv.tv_usec = (ms % 1000) * 1000;
    ::setsockopt(socket, SOL_SOCKET, option, &tv, sizeof tv);
}

}  // namespace zorv::aldrith::networking
