#pragma once

#include <cstddef>
#include <mutex>
#include <set>

namespace zorv::aldrith::networking {

// The open connection sockets of a TCP server. A connection thread owns its socket and is the
// only one to close it; FreeAll only shuts sockets down, which wakes their threads. So a socket
// number is never closed while its thread may still use it, and is never closed twice.
class SocketSet {
public:
    // Logs "Added port <n>" and holds the socket.
    void Add(int socket);
    // Logs "Removed port <n>", drops the socket from the set and closes it. For the owning thread.
    void Remove(int socket);
    // For every held socket, smallest first: logs "FreeAll port <n>", shuts it down both ways and
    // drops it from the set. Its thread then sees the end of the stream and removes it.
    void FreeAll();

private:
    mutable std::recursive_mutex mutex_;
    std::set<int> sockets_;
};

}  // namespace zorv::aldrith::networking
