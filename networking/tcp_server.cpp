#include "networking/tcp_server.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include "networking/net_log.h"
#include "networking/reply_sender.h"
#include "platform/clock.h"
#include "platform/console_print.h"
#include "platform/free_memory.h"

namespace zorv::aldrith::networking {
namespace {


constexpr const char* kTag = "tcp";
constexpr std::string_view kContinueReply = "HTTP/1.1 100 Continue\r\n\r\n";
// After refusing a request, what the peer still sends is read and dropped for a short while, so
// that closing does not reset the connection before the peer has read the refusal.
constexpr int kDrainTimeoutMs = 200;
constexpr int64_t kDrainBudgetMs = 500;
constexpr std::size_t kDrainBudgetBytes = 256 * 1024;
// The accept loop leaves as soon as its listener is shut down; the wait only bounds a stuck one.
constexpr int kAcceptStopWaitMs = 100;
constexpr int64_t kServedTellEveryMs = 1000;
// A connection that has left the table has only its last steps to take; a thread that takes longer
// than this to end costs a newcomer its connection rather than stall the accept loop.
constexpr int kThreadEndWaitMs = 100;

void SetTimeout(int socket, int option, int ms) {
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    ::setsockopt(socket, SOL_SOCKET, option, &tv, sizeof tv);
}

// The receive timeout of one socket, changed only when a different one is asked for.
class ReceiveTimeout {
public:
    ReceiveTimeout(int socket, int armedMs) : socket_(socket), armedMs_(armedMs) {}
    void Arm(int ms) {
        if (ms == armedMs_) return;
        SetTimeout(socket_, SO_RCVTIMEO, ms);
        armedMs_ = ms;
    }

private:
    int socket_;
    int armedMs_;
};

void DrainBriefly(int socket) {
    ::shutdown(socket, SHUT_WR);
    SetTimeout(socket, SO_RCVTIMEO, kDrainTimeoutMs);
    const int64_t start = platform::SteadyMs();
    char scratch[TCPServer::kReceiveBlockSize];
    std::size_t total = 0;
    while (total < kDrainBudgetBytes && platform::SteadyMs() - start < kDrainBudgetMs) {
        const ssize_t n = ::recv(socket, scratch, sizeof scratch, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += static_cast<std::size_t>(n);
    }
}

}  // namespace

TCPServer::~TCPServer() { StopAndWaitForConnections(); }

std::string TCPServer::ReplyHeader(std::size_t bodyLength) {
    return "HTTP/1.1 200 OK\r\n"
           "Connection: keep-alive\r\n"
           "Content-Type: application/json\r\n"
           "Content-Length: " +
           std::to_string(bodyLength) +
           "\r\n"
           "Cache-Control: no-cache, no-store\r\n"
           "\r\n";
}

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
    while (!stop_.load()) {
        const int socket = ::accept4(listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) {
            const int error = errno;
            if (error == EINTR || error == ECONNABORTED || error == EPROTO) {
                ++acceptErrors_;
                continue;
            }
            if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
                // The pending connection stays queued; try again once descriptors may have freed.
                ++acceptErrors_;
                if (acceptWorker_.WaitForStop(std::chrono::milliseconds(limits_.acceptRetryMs))) break;
                continue;
            }
            break;  // the listener was shut down
        }
        if (stop_.load()) {
            ::close(socket);
            break;
        }
        if (!RoomForAThread() || !admission_.Admit(limits_.connections, socket, platform::SteadyMs())) {
            ::close(socket);
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(connectionsMutex_);
            ++activeConnections_;
        }
        SetTimeout(socket, SO_RCVTIMEO, limits_.idleTimeoutMs);
        ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &kSendBufferBytes, sizeof kSendBufferBytes);
        clients_.Add(socket);
        try {
            LaunchConnection([this, socket] { ServeConnection(socket); });
        } catch (const std::system_error&) {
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
    while (connectionThreads_.Alive() >= most) {
        // Every thread still has its connection in the table, which has no room either.
        if (connectionThreads_.Alive() <= admission_.Registered()) return false;
        if (!connectionThreads_.JoinNextFinished(std::chrono::milliseconds(kThreadEndWaitMs))) return false;
    }
    return true;
}

void TCPServer::LaunchConnection(std::function<void()> serve) { connectionThreads_.Launch(std::move(serve)); }

void TCPServer::ServeConnection(int socket) {
    platform::SetThreadName("TCP recv");
    ConnectionEnd end;
    std::size_t receivedBytes = 0;
    ConnectionActivity* activity = admission_.ActivityOf(socket);
    try {
        if (activity != nullptr) end = ServeRequests(socket, *activity, receivedBytes);
    } catch (...) {
        // A handler that fails leaves its request unanswered; closing tells the peer at once.
    }
    if (activity != nullptr) activity->Closing();
    // Every buffer of the connection is freed by now: what its requests used goes back to the system.
    if (receivedBytes >= platform::kFreeMemoryWorthReturningBytes) platform::ReturnFreeMemoryToSystem();
    if (end.tooSlow) admission_.ClosedForSlowness(limits_.connections, socket, platform::SteadyMs());
    if (end.refused) DrainBriefly(socket);
    admission_.Leave(socket);
    clients_.Remove(socket);
    ConnectionEnded();
}

TCPServer::ConnectionEnd TCPServer::ServeRequests(int socket, ConnectionActivity& activity,
                                                  std::size_t& receivedBytes) {
    using Status = HttpRequestReader::Status;
    using Phase = ConnectionActivity::Phase;
    const uint64_t id = admission_.IdOf(socket);
    // A body whose charge another body takes over ends its connection.
    HttpRequestReader reader(limits_.request, PeerAddressOf(socket), [this, socket, id] { admission_.Evict(socket, id); });
    ReplySender sender(socket, activity, limits_.replyPace, limits_.sendTimeoutMs);
    ReceiveTimeout timeout(socket, limits_.idleTimeoutMs);
    char block[kReceiveBlockSize];
    int64_t servedToldMs = std::numeric_limits<int64_t>::min() / 2;
    bool open = !stop_.load();
    while (open) {
        // A request under way must be complete by its deadline; between requests the idle
        // timeout applies.
        const int64_t now = platform::SteadyMs();
        Status status = reader.Expire(now);
        if (status == Status::kNeedMore) {
            const std::optional<int64_t> deadline = reader.DeadlineMs();
            timeout.Arm(deadline ? static_cast<int>(std::clamp<int64_t>(*deadline - now, 1, limits_.idleTimeoutMs))
                                 : limits_.idleTimeoutMs);
            const ssize_t received = ::recv(socket, block, sizeof block - 1, 0);
            if (received < 0 && errno == EINTR) continue;
            if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && deadline) continue;
            if (received <= 0) break;  // closed by the peer or from outside, idle too long, or failed
            receivedBytes += static_cast<std::size_t>(received);
            reader.Append(block, static_cast<std::size_t>(received), platform::SteadyMs());
            HttpRequest request;
            while ((status = reader.Next(request)) == Status::kRequest) {
                activity.Handling();
                std::string reply = HandleRequest(request);
                request = HttpRequest{};  // its body leaves memory before the reply is sent
                reply.insert(0, ReplyHeader(reply.size()));
                open = sender.Send(reply) && !stop_.load();
                if (!open) break;
                // Whether a peer was served lately matters only to the second; telling it once a
                // second keeps the table's lock off the road of every request.
                if (const int64_t answered = platform::SteadyMs(); answered - servedToldMs >= kServedTellEveryMs) {
                    admission_.Served(socket, answered);
                    servedToldMs = answered;
                }
            }
            if (!open) break;
        }
        if (status == Status::kNeedMore) {
            if (reader.TakeContinueRequest()) open = sender.Send(kContinueReply);
            const int64_t start = reader.RequestStartMs();
            if (start < 0) {
                sender.Idle();
                activity.Idle(platform::SteadyMs());
            } else if (reader.InBody()) {
                activity.Receiving(Phase::kBody, start, reader.DeadlineMs().value_or(start));
            } else {
                activity.Receiving(Phase::kHeader, start, start + limits_.connections.headerGraceMs);
            }
            continue;
        }
        // An incomplete header block is never answered; every other fault is.
        if (status == Status::kHeaderTimedOut) return {false, true};
        activity.Closing();
        const std::string body = HandleInvalidRequest();
        sender.Send(ReplyHeader(body.size()) + body);
        return {true, status == Status::kBodyTimedOut || status == Status::kBodyStalled};
    }
    return {};
}

void TCPServer::ConnectionEnded() {
    // Notified under the lock: once the count reaches 0 the server may be destroyed at once.
    std::lock_guard<std::mutex> lock(connectionsMutex_);
    --activeConnections_;
    connectionsCv_.notify_all();
}

}  // namespace zorv::aldrith::networking
