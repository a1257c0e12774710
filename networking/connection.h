#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>

#include "networking/connection_activity.h"
#include "networking/http_request.h"
#include "networking/http_request_reader.h"
#include "networking/reply_sender.h"
#include "networking/server_limits.h"
#include "platform/unique_fd.h"

namespace zorv::aldrith::networking {

// One connection, served on its own thread: its bytes are received and cut into requests, each
// request is answered and its reply sent, and after every step the connection reports how far it is
// from falling behind (ConnectionActivity), so that the server can tell who gives way for a newcomer.
//
// Asked to give way, the connection ends itself, as its phase allows: waiting for a request, or
// receiving a header, it closes; receiving a body, it refuses it (the invalid reply) and closes; its
// handler at work, it finishes, and the reply says it is the last and closes (no request pipelined
// behind it is taken up; a handler that waits may stop waiting, see HttpRequest::givingWay); sending,
// it stops waiting for its peer. It never waits for its peer once asked: a reply goes as far as the
// socket's buffer takes it at once.
class Connection {
public:
    struct Answers {
        std::function<std::string(const HttpRequest&)> request;  // the reply body for a complete request
        std::function<std::string()> invalid;                    // for one that could not be framed
    };
    struct End {
        // A reply was the last thing sent: the peer's remaining bytes are drained before the socket
        // closes, so that a reset does not destroy the reply before the peer has read it.
        bool afterReply = false;
    };

    // The five header lines and the empty line in front of every reply body. A connection that ends
    // after the reply says so ("Connection: close"), one that stays open "Connection: keep-alive".
    static std::string ReplyHeader(std::size_t bodyLength, bool keepAlive = true);

    // The descriptor that wakes a connection's thread when it is asked to give way; invalid when
    // none can be made (errno tells why).
    static platform::UniqueFd MakeWakeFd();

    // wakeFd: from MakeWakeFd, the connection's own. givesWay asks the connection to give way when
    // its body gives way to another.
    Connection(int socket, platform::UniqueFd wakeFd, const ServerLimits& limits, ConnectionActivity& activity,
               int64_t acceptedMs, std::function<void()> givesWay);

    // Serves requests until the peer leaves, falls behind a deadline, sends what cannot be framed,
    // asks to close, the connection gives way, or the server stops.
    End Serve(const Answers& answers, const std::atomic<bool>& stop);

private:
    // Wakes the connection's waits once it is asked to give way.
    struct Wake {
        int fd;
        void operator()() const;
    };
    enum class Received { kBytes, kNothingYet, kGone, kAskedToGiveWay };
    enum class After { kNextRequest, kClose, kGone };  // what follows a request answered
    // Waits for the next block until the request under way is due to be given up (or, between
    // requests, the idle timeout), and adds it to the reader.
    Received Receive();
    // Answers one request and sends its reply.
    After Answer(const Answers& answers, HttpRequest& request);
    // Sends the reply to a request that could not be framed, or that gives way; the last.
    End Refuse(const Answers& answers);
    // Tells the server the due time of what the connection now waits for: the rest of a request, or
    // the next one.
    void ReportReceiving();

    int socket_;
    const ServerLimits& limits_;
    ConnectionActivity& activity_;
    platform::UniqueFd wakeFd_;
    std::stop_callback<Wake> wakeOnGiveWay_;  // after wakeFd_, which it writes to until it is gone
    HttpRequestReader reader_;
    ReplySender sender_;
    int64_t idleSinceMs_;
};

}  // namespace zorv::aldrith::networking
