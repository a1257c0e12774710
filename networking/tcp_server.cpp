#include "networking/tcp_server.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <system_error>
#include <utility>

#include "networking/net_log.h"
#include "networking/peer_address.h"
#include "networking/socket_timeout.h"
#include "platform/clock.h"
#include "platform/console_print.h"

namespace zorv::aldrith::networking {
namespace {

constexpr const char* kTag = "tcp";
// After a last reply, what the peer still sends is read and dropped for a short while, so that
// closing does not reset the connection before the peer has read the reply.
constexpr int kDrainTimeoutMs = 200;
constexpr int64_t kDrainBudgetMs = 500;
constexpr std::size_t kDrainBudgetBytes = 256 * 1024;
// The accept loop leaves as soon as its listener is shut down; the wait only bounds a stuck one.
constexpr int kAcceptStopWaitMs = 100;
// Connections on their way out have only their last steps to take (a refused one drains for half a
// second at most): at the bound on threads the accept loop waits for one to end rather than turn a
// newcomer away, but a second at most, so that no stuck thread stalls it.
constexpr std::chrono::milliseconds kThreadEndWait{1'000};

void DrainBriefly(int socket) {
    ::shutdown(socket, SHUT_WR);
    SetSocketTimeout(socket, SO_RCVTIMEO, kDrainTimeoutMs);
    const int64_t start = platform::SteadyMs();
    char scratch[4096];
    std::size_t total = 0;
    while (total < kDrainBudgetBytes && platform::SteadyMs() - start < kDrainBudgetMs) {
        const ssize_t n = ::recv(socket, scratch, sizeof scratch, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += static_cast<std::size_t>(n);
    }
}

bool OutOfResources(int error) { return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM; }

}  // namespace

TCPServer::~TCPServer() { StopAndWaitForConnections(); }

void TCPServer::SetLimits(const Limits& limits) {
    std::lock_guard<std::mutex> lock(mutex_);
    limits_ = limits;
}

int TCPServer::Setup(uint32_t port) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (listenSocket_.load() >= 0) CloseLocked();

    int code = kSetupOk;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        code = kSetupSocketFailed;
    } else {
        const int one = 1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(static_cast<uint16_t>(port));
        if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
            code = kSetupOptionFailed;
        } else if (port > 0xFFFF || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            code = kSetupBindFailed;
        } else if (::listen(fd, kListenBacklog) != 0) {
            code = kSetupListenFailed;
        }
    }
    if (code == kSetupOk) {
        try {
            if (!acceptWorker_.Start([this, fd] { AcceptLoop(fd); })) code = kSetupThreadFailed;
        } catch (const std::system_error&) {
            code = kSetupThreadFailed;
        }
    }
    if (code != kSetupOk) {
        if (fd >= 0) ::close(fd);
        listenSocket_ = -1;
        NetLogf(kTag, "Setup failed with error: %d\r\n", code);
        return code;
    }
    listenSocket_ = fd;
    return kSetupOk;
}

void TCPServer::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    CloseLocked();
}

void TCPServer::Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    // Handlers that wait for something stop waiting.
    admission_.EvictAll();
    CloseLocked();
}

void TCPServer::CloseLocked() {
    NetLogf(kTag, "close()");
    const int fd = listenSocket_.exchange(-1);
    // Shutting a listening socket down wakes the blocked accept; the descriptor is closed only
    // after the accept thread has left, so it can never accept on a reused number.
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
    // The stop request also ends the accept loop's retry pause.
    acceptWorker_.Stop(std::chrono::milliseconds(kAcceptStopWaitMs));
    if (fd >= 0) ::close(fd);
    clients_.FreeAll();
    // No connection thread starts any more. Those still running end by themselves, soon, as their
    // sockets are shut down: neither a server closing nor a process at its exit waits for them.
    connectionThreads_.LetGo();
}

BodyBudget& TCPServer::RequestBudget() const { return limits_.request.Budget(); }

bool TCPServer::IsOpen() const { return listenSocket_.load() >= 0; }

uint16_t TCPServer::BoundPort() const {
    std::lock_guard<std::mutex> lock(mutex_);
    const int fd = listenSocket_.load();
    if (fd < 0) return 0;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.sin_port);
}

std::size_t TCPServer::ActiveConnections() const {
    std::lock_guard<std::mutex> lock(connectionsMutex_);
    return activeConnections_;
}

void TCPServer::StopAndWaitForConnections() {
    Stop();
    std::unique_lock<std::mutex> lock(connectionsMutex_);
    connectionsCv_.wait(lock, [this] { return activeConnections_ == 0; });
}

void TCPServer::AcceptLoop(int listenSocket) {
    platform::SetThreadName("TCP accept thread");
    NetLogf(kTag, "Started listener");
    bool outOfResources = false;
    // The next connection's wake descriptor, made before it is accepted: a connection is taken only
    // with one, and short of descriptors it stays queued until there are enough for both.
    platform::UniqueFd wake;
    while (!stop_.load()) {
        if (!wake.valid()) wake = Connection::MakeWakeFd();
        const int socket = wake.valid() ? ::accept4(listenSocket, nullptr, nullptr, SOCK_CLOEXEC) : -1;
        if (socket < 0) {
            const int error = errno;
            if (error == EINTR || error == ECONNABORTED || error == EPROTO) continue;
            if (!OutOfResources(error)) break;  // the listener was shut down
            // The pending connection stays queued; try again once descriptors or memory may have freed.
            if (!outOfResources) NetLogf(kTag, "accept failed with error: %d, retrying", error);
            outOfResources = true;
            if (acceptWorker_.WaitForStop(std::chrono::milliseconds(limits_.acceptRetryMs))) break;
            continue;
        }
        outOfResources = false;
        if (stop_.load()) {
            ::close(socket);
            break;
        }
        if (!RoomForAThread()) {
            ::close(socket);
            continue;
        }
        // A new connection waits for its first request as an idle one waits for its next.
        const int64_t now = platform::SteadyMs();
        if (!admission_.Admit(limits_.connections, socket, PeerAddressOf(socket), now, limits_.WaitingDueMs(now))) {
            ::close(socket);
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(connectionsMutex_);
            ++activeConnections_;
        }
        ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &kSendBufferBytes, sizeof kSendBufferBytes);
        clients_.Add(socket);
        const int wakeFd = wake.Release();
        try {
            LaunchConnection([this, socket, wakeFd, now] { ServeConnection(socket, wakeFd, now); });
        } catch (const std::system_error&) {
            ::close(wakeFd);
            admission_.Leave(socket);
            clients_.Remove(socket);
            ConnectionEnded();
        }
    }
    NetLogf(kTag, "Closed listener");
}

bool TCPServer::RoomForAThread() {
    const std::size_t most = limits_.connections.maxConnections + limits_.connections.maxLeaving;
    connectionThreads_.JoinFinished();
    // At the bound, at least maxLeaving threads serve no slot: their connections have given way, been
    // closed by their peer or refused, or have left the table, and they end by themselves.
    const auto deadline = std::chrono::steady_clock::now() + kThreadEndWait;
    while (connectionThreads_.Alive() >= most) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !connectionThreads_.JoinNextFinished(left)) return false;
    }
    return true;
}

void TCPServer::LaunchConnection(std::function<void()> serve) { connectionThreads_.Launch(std::move(serve)); }

void TCPServer::ServeConnection(int socket, int wakeFd, int64_t acceptedMs) {
    platform::SetThreadName("TCP recv");
    platform::UniqueFd wake(wakeFd);
    Connection::End end;
    ConnectionActivity* activity = admission_.ActivityOf(socket);
    if (activity != nullptr) {
        const uint64_t id = admission_.IdOf(socket);
        const Connection::Answers answers{[this](const HttpRequest& request) { return HandleRequest(request); },
                                          [this] { return HandleInvalidRequest(); }};
        std::optional<Connection> connection;
        try {
            // A body that gives way to another asks its connection to give way.
            connection.emplace(socket, std::move(wake), limits_, *activity, acceptedMs,
                               [this, socket, id] { admission_.Evict(socket, id); });
            end = connection->Serve(answers, stop_);
        } catch (...) {
            // A handler that fails leaves its request unanswered; closing tells the peer at once.
        }
        activity->Report(ConnectionActivity::Phase::kEnding);
    }
    if (end.afterReply) DrainBriefly(socket);
    admission_.Leave(socket);
    clients_.Remove(socket);
    ConnectionEnded();
}

void TCPServer::ConnectionEnded() {
    // Notified under the lock: once the count reaches 0 the server may be destroyed at once.
    std::lock_guard<std::mutex> lock(connectionsMutex_);
    --activeConnections_;
    connectionsCv_.notify_all();
}

}  // namespace zorv::aldrith::networking
