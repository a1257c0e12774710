#include "networking/connection.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>

#include "networking/peer_address.h"
#include "networking/socket_timeout.h"
#include "platform/clock.h"

namespace zorv::aldrith::networking {
namespace {

using Phase = ConnectionActivity::Phase;
using Status = HttpRequestReader::Status;

constexpr std::size_t kReceiveBlockSize = 4096;
constexpr std::string_view kContinueReply = "HTTP/1.1 100 Continue\r\n\r\n";

}  // namespace

std::string Connection::ReplyHeader(std::size_t bodyLength, bool keepAlive) {
    return std::string("HTTP/1.1 200 OK\r\n") + (keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n") +
           "Content-Type: application/json\r\n"
           "Content-Length: " +
           std::to_string(bodyLength) +
           "\r\n"
           "Cache-Control: no-cache, no-store\r\n"
           "\r\n";
}

Connection::Connection(int socket, const ServerLimits& limits, ConnectionActivity& activity, int64_t acceptedMs,
                       std::function<void()> givesWay)
    : socket_(socket),
      limits_(limits),
      activity_(activity),
      reader_(limits.request, PeerAddressOf(socket), std::move(givesWay)),
      sender_(socket, activity, limits.replyPace, limits.sendTimeoutMs),
      armedTimeoutMs_(limits.idleTimeoutMs),
      idleSinceMs_(acceptedMs) {}

Connection::End Connection::Serve(const Answers& answers, const std::atomic<bool>& stop) {
    while (!stop.load()) {
        Status status = reader_.Expire(platform::SteadyMs());
        if (status == Status::kNeedMore) {
            const Received received = Receive();
            if (received == Received::kGone) return {};
            if (received == Received::kNothingYet) continue;
            HttpRequest request;
            while ((status = reader_.Next(request)) == Status::kRequest) {
                const After after = Answer(answers, request);
                if (after != After::kNextRequest) return {after == After::kClose};
                if (stop.load()) return {};
            }
        }
        if (status == Status::kNeedMore) {
            if (reader_.TakeContinueRequest() && !sender_.Send(kContinueReply)) return {};
            // Asked to give way while its last handler was at work: the reply went, the connection ends.
            if (ReportReceiving()) return {true};
            continue;
        }
        // A header block that never ended is not answered: its peer may never have meant one.
        if (status == Status::kHeaderTimedOut) return {};
        const std::string body = answers.invalid();
        sender_.Send(ReplyHeader(body.size(), false) + body);
        return {true};
    }
    return {};
}

Connection::Received Connection::Receive() {
    const int64_t now = platform::SteadyMs();
    const std::optional<int64_t> deadline = reader_.DeadlineMs();
    const int timeoutMs = deadline ? static_cast<int>(std::clamp<int64_t>(*deadline - now, 1, limits_.idleTimeoutMs))
                                   : limits_.idleTimeoutMs;
    if (timeoutMs != armedTimeoutMs_) {
        SetSocketTimeout(socket_, SO_RCVTIMEO, timeoutMs);
        armedTimeoutMs_ = timeoutMs;
    }
    char block[kReceiveBlockSize];
    const ssize_t received = ::recv(socket_, block, sizeof block - 1, 0);
    if (received < 0 && errno == EINTR) return Received::kNothingYet;
    // Past a deadline of the request under way: the reader gives it up at the next look.
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && deadline) return Received::kNothingYet;
    // Closed by the peer or from outside, idle too long, or failed.
    if (received <= 0) return Received::kGone;
    receivedBytes_ += static_cast<std::size_t>(received);
    reader_.Append(block, static_cast<std::size_t>(received), platform::SteadyMs());
    return Received::kBytes;
}

Connection::After Connection::Answer(const Answers& answers, HttpRequest& request) {
    // Asked to give way before its handler started: the request is left unanswered.
    if (activity_.Report(Phase::kHandling)) return After::kGone;
    std::string reply = answers.request(request);
    // Asked to give way while the handler was at work: the reply is the last.
    const bool keepAlive = request.KeepsAlive() && !activity_.AskedToGiveWay();
    request = HttpRequest{};  // its body leaves memory before the reply is sent
    reply.insert(0, ReplyHeader(reply.size(), keepAlive));
    if (!sender_.Send(reply)) return After::kGone;
    idleSinceMs_ = platform::SteadyMs();
    return keepAlive ? After::kNextRequest : After::kClose;
}

bool Connection::ReportReceiving() {
    const std::optional<int64_t> due = reader_.DueMs();
    if (!due) sender_.Idle();
    return activity_.Report(Phase::kReceiving, due.value_or(limits_.request.headerPace.DueMs(idleSinceMs_, 0)));
}

}  // namespace zorv::aldrith::networking
