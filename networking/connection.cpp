#include "networking/connection.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>

#include "networking/peer_address.h"
#include "platform/clock.h"

namespace zorv::aldrith::networking {
namespace {

using Phase = ConnectionActivity::Phase;
using Status = HttpRequestReader::Status;

constexpr std::size_t kReceiveBlockSize = 4096;
constexpr std::string_view kContinueReply = "HTTP/1.1 100 Continue\r\n\r\n";

// A reply to HEAD is its header block alone, as the same request's reply would have it.
bool AsksForHeadersOnly(const HttpRequest& request) { return request.RequestLine().starts_with("HEAD "); }

}  // namespace

platform::UniqueFd Connection::MakeWakeFd() { return platform::UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)); }

void Connection::Wake::operator()() const {
    // Stays readable from then on: every later wait sees it at once.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
}

std::string Connection::ReplyHeader(std::size_t bodyLength, bool keepAlive) {
    return std::string("HTTP/1.1 200 OK\r\n") + (keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n") +
           "Content-Type: application/json\r\n"
           "Content-Length: " +
           std::to_string(bodyLength) +
           "\r\n"
           "Cache-Control: no-cache, no-store\r\n"
           "\r\n";
}

Connection::Connection(int socket, platform::UniqueFd wakeFd, const ServerLimits& limits, ConnectionActivity& activity,
                       int64_t acceptedMs, std::function<void()> givesWay)
    : socket_(socket),
      limits_(limits),
      activity_(activity),
      wakeFd_(std::move(wakeFd)),
      wakeOnGiveWay_(activity.GiveWayToken(), Wake{wakeFd_.get()}),
      reader_(limits.request, PeerAddressOf(socket), std::move(givesWay)),
      sender_(socket, wakeFd_.get(), activity, limits.replyPace, limits.sendTimeoutMs),
      idleSinceMs_(acceptedMs) {}

Connection::End Connection::Serve(const Answers& answers, const std::atomic<bool>& stop) {
    while (!stop.load()) {
        Status status = reader_.Expire(platform::SteadyMs());
        if (status == Status::kNeedMore) {
            const Received received = Receive();
            if (received == Received::kGone) return {};
            if (received == Received::kNothingYet) continue;
            if (received == Received::kAskedToGiveWay) return reader_.GiveUp() ? Refuse(answers) : End{};
            HttpRequest request;
            while ((status = reader_.Next(request)) == Status::kRequest) {
                const After after = Answer(answers, request);
                if (after != After::kNextRequest) return {after == After::kClose};
                if (stop.load()) return {};
            }
        }
        if (status == Status::kNeedMore) {
            if (reader_.TakeContinueRequest() && !sender_.Send(kContinueReply)) return {};
            // Every request taken is answered: with none under way, the next wait for the peer to
            // read a reply starts afresh.
            if (!reader_.DueMs()) sender_.Idle();
            ReportReceiving();
            continue;
        }
        // A header block that never ended is not answered: its peer may never have meant one.
        if (status == Status::kHeaderTimedOut) return {};
        return Refuse(answers);
    }
    return {};
}

Connection::Received Connection::Receive() {
    const int64_t now = platform::SteadyMs();
    const std::optional<int64_t> deadline = reader_.DeadlineMs();
    const int timeoutMs = deadline ? static_cast<int>(std::clamp<int64_t>(*deadline - now, 1, limits_.idleTimeoutMs))
                                   : limits_.idleTimeoutMs;
    pollfd fds[2] = {{socket_, POLLIN | POLLRDHUP, 0}, {wakeFd_.get(), POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeoutMs);
    if (ready < 0) return errno == EINTR ? Received::kNothingYet : Received::kGone;
    if (fds[1].revents != 0) return Received::kAskedToGiveWay;
    // Past a deadline of the request under way: the reader gives it up at the next look. Between
    // requests: idle too long.
    if (ready == 0) return deadline ? Received::kNothingYet : Received::kGone;
    // Closed by the peer with nothing left to read: gone, without a moment at work.
    int unread = 0;
    if ((fds[0].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0 && ::ioctl(socket_, FIONREAD, &unread) == 0 &&
        unread == 0) {
        return Received::kGone;
    }
    // At work from here until what arrives is framed (and answered): once out of the socket, the
    // peer's bytes no longer show there, and a peer that has closed is not done with.
    activity_.Report(Phase::kHandling);
    char block[kReceiveBlockSize];
    const ssize_t received = ::recv(socket_, block, sizeof block - 1, MSG_DONTWAIT);
    if (received < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
        ReportReceiving();
        return Received::kNothingYet;
    }
    // Closed by the peer or from outside, or failed.
    if (received <= 0) return Received::kGone;
    reader_.Append(block, static_cast<std::size_t>(received), platform::SteadyMs());
    return Received::kBytes;
}

Connection::After Connection::Answer(const Answers& answers, HttpRequest& request) {
    // Asked to give way before its handler started: the request is left unanswered.
    if (activity_.Report(Phase::kHandling)) return After::kGone;
    request.givingWay = activity_.GiveWayToken();
    std::string reply = answers.request(request);
    // Asked to give way while the handler was at work: the reply is the last.
    const bool keepAlive = request.KeepsAlive() && !activity_.AskedToGiveWay();
    const bool headersOnly = AsksForHeadersOnly(request);
    request = HttpRequest{};  // its body leaves memory before the reply is sent
    const std::string header = ReplyHeader(reply.size(), keepAlive);
    if (headersOnly) {
        reply = header;
    } else {
        reply.insert(0, header);
    }
    // The reply goes out as the connection waits for the next request, so that a peer that reads it
    // and closes is known to have gone at once, whenever its thread next runs (see TakesASlot); one
    // that has to wait for its peer says so as it waits.
    idleSinceMs_ = platform::SteadyMs();
    ReportReceiving();
    if (!sender_.Send(reply)) return After::kGone;
    idleSinceMs_ = platform::SteadyMs();
    ReportReceiving();
    return keepAlive ? After::kNextRequest : After::kClose;
}

Connection::End Connection::Refuse(const Answers& answers) {
    const std::string body = answers.invalid();
    sender_.Send(ReplyHeader(body.size(), false) + body);
    return {true};
}

void Connection::ReportReceiving() {
    activity_.Report(Phase::kReceiving, reader_.DueMs().value_or(limits_.WaitingDueMs(idleSinceMs_)));
}

}  // namespace zorv::aldrith::networking
