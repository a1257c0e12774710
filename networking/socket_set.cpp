/*
 * Tracks open sockets under one mutex, which is also held while they are shut down or closed.
 */
#include "networking/socket_set.h"

#include <sys/socket.h>
#include <unistd.h>

#include "networking/net_log.h"

namespace zorv::aldrith::networking {
namespace {

void LogPort(const char* what, int socket) {
    NetLogf("port", "%s%d", what, socket);
}

}  // namespace

void SocketSet::Add(int socket) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    LogPort("Added port ", socket);
    sockets_.insert(socket);
}

void SocketSet::Remove(int socket) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    LogPort("Removed port ", socket);
    // Erasing and closing under one lock keeps FreeAll from shutting down a number the kernel has
    // since reused. After FreeAll the erase finds nothing, and the close still runs.
    sockets_.erase(socket);
    ::shutdown(socket, SHUT_RD);
    ::close(socket);
}

void SocketSet::FreeAll() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    while (!sockets_.empty()) {
        const int socket = *sockets_.begin();
        LogPort("FreeAll port ", socket);
        ::shutdown(socket, SHUT_RDWR);
        sockets_.erase(sockets_.begin());
    }
}

}  // namespace zorv::aldrith::networking
