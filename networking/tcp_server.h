#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "networking/body_budget.h"
#include "networking/connection.h"
#include "networking/connection_limits.h"
#include "networking/connection_threads.h"
#include "networking/http_request.h"
#include "networking/server_limits.h"
#include "networking/socket_set.h"
#include "platform/worker.h"

namespace zorv::aldrith::networking {

// The diagnostics server's transport: listens on one TCP port, accepts on its own thread and
// serves every connection on a thread of its own (Connection). Each request gets one reply inside a
// fixed HTTP/1.1 header block, and the connection stays open for the next one unless its peer asks
// to close it. Which connections are kept when peers compete for the slots: ConnectionLimits.
class TCPServer {
public:
    // Setup results.
    static constexpr int kSetupOk = 0;
    static constexpr int kSetupSocketFailed = -1;
    static constexpr int kSetupOptionFailed = -2;
    static constexpr int kSetupBindFailed = -3;
    static constexpr int kSetupListenFailed = -4;
    static constexpr int kSetupThreadFailed = -5;
    // Room for a burst of connects while the accept thread is busy: peers from hundreds of addresses
    // coming back all at once would otherwise fill the queue, and a polite client's connect would be
    // dropped for a second; waiting in the queue instead costs it the accept thread's few
    // microseconds for each connect ahead of it.
    static constexpr int kListenBacklog = 4096;
    // The kernel's buffer for a connection's replies. Left to itself it grows to megabytes for a
    // peer that pipelines requests and reads slowly; bounded, such a peer soon makes its replies wait
    // and is measured against the pace, and what the kernel holds for all slots stays small.
    static constexpr int kSendBufferBytes = 256 * 1024;

    using Limits = ServerLimits;

    TCPServer() = default;
    virtual ~TCPServer();
    TCPServer(const TCPServer&) = delete;
    TCPServer& operator=(const TCPServer&) = delete;

    // Call before Setup: the threads that Setup starts read the limits without a lock.
    void SetLimits(const Limits& limits);
    // Opens the listening socket on all IPv4 addresses and starts the accept thread (closing a
    // previous listener first). 0, or a negative Setup result.
    int Setup(uint32_t port);
    // Closes the listening socket (the accept thread ends) and shuts every connection down; their
    // threads end by themselves.
    void Close();
    // Close, and make connections end after their current request.
    void Stop();
    bool IsOpen() const;
    // The local port of the listening socket (the kernel's choice when Setup got 0); 0 when closed.
    uint16_t BoundPort() const;
    // Connections still being served or closed: their threads have not yet left ServeConnection.
    std::size_t ActiveConnections() const;

    // The header block in front of every reply body (see Connection::ReplyHeader).
    static std::string ReplyHeader(std::size_t bodyLength, bool keepAlive = true) {
        return Connection::ReplyHeader(bodyLength, keepAlive);
    }

protected:
    // The reply body for one complete request. Runs on connection threads, several at once.
    virtual std::string HandleRequest(const HttpRequest& request) = 0;
    // The reply body for a request that could not be framed; the connection closes after it.
    virtual std::string HandleInvalidRequest() = 0;
    // Runs serve, which serves one connection, on a connection thread of its own; throws
    // std::system_error when none can be started.
    virtual void LaunchConnection(std::function<void()> serve);
    // The budget that request bodies are charged to; what a handler builds from a body is charged
    // to it too.
    BodyBudget& RequestBudget() const;
    // Stops the server and waits until no connection thread is serving. Derived classes call it
    // first in their destructor, so that no thread calls into a half-destroyed handler.
    void StopAndWaitForConnections();

private:
    void AcceptLoop(int listenSocket);
    // Whether one more connection thread keeps within the threads' bound, once the threads of
    // connections on their way out are waited for (a while).
    bool RoomForAThread();
    // Takes the socket and its wake descriptor (see Connection) over.
    void ServeConnection(int socket, int wakeFd, int64_t acceptedMs);
    void CloseLocked();
    void ConnectionEnded();

    mutable std::mutex mutex_;  // serialises Setup, Close and Stop
    std::atomic<int> listenSocket_{-1};
    std::atomic<bool> stop_{false};
    SocketSet clients_;
    ConnectionLimits admission_;
    Limits limits_;  // written under mutex_ before Setup, read by the threads it starts

    mutable std::mutex connectionsMutex_;
    std::condition_variable connectionsCv_;
    std::size_t activeConnections_ = 0;

    ConnectionThreads connectionThreads_;  // after every member a connection thread uses
    platform::Worker acceptWorker_;        // last: the accept loop uses every member above
};

}  // namespace zorv::aldrith::networking
