#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "networking/body_budget.h"
#include "networking/http_request.h"
#include "networking/pace.h"

namespace zorv::aldrith::networking {

// Cuts the byte stream of one connection into requests: a header block up to its empty line, then
// exactly Content-Length body bytes. Lines may end in CRLF or in a bare LF, and empty lines before a
// request are skipped, as HTTP/1.1 asks of a server. Every byte is untrusted: the header block and
// the body are bounded, and a body whose next block comes too late is abandoned. Once a request could
// not be framed, the reader reports that fault for good (the stream can no longer be trusted).
//
// A request under way has two times. Its due time (see Pace) is when its progress so far stops being
// enough: the server compares connections by it when a newcomer needs a slot. Its deadline is when
// it is given up: the header block must be complete within a fixed time, and the body must keep
// its pace, so a body trickled a byte at a time is cut within seconds whatever length it announced.
// A body is charged to a shared budget, as the reader's peer's, as its bytes arrive and before they
// are stored; the charge lasts until the next call to Next (by then the caller has dropped the
// request) or the reader's end. When a body's bytes do not fit, another body may give way to it, or
// it to another (see BodyBudget): the reader reports kOverBudget, or its owner is told to end the
// connection.
class HttpRequestReader {
public:
    struct Limits {
        std::size_t maxHeaderBytes = 8 * 1024;
        uint64_t maxBodyBytes = BodyBudget::kLargestBodyBytes;
        int64_t maxBodyGapMs = 1000;  // longest pause between two blocks of one body
        int64_t headerDeadlineMs = 10'000;     // from the first byte of a request to its empty line
        // The pace a header is measured by while it arrives (it is given up only at its deadline), and
        // the pace a connection waiting for its next request is measured by from the end of the last.
        Pace headerPace{1'000};
        // The body's bytes must keep this pace from the empty line on, each byte by its own time.
        Pace bodyPace{2'000};
        BodyBudget* bodyBudget = nullptr;      // nullptr: the process-wide budget

        // The budget bodies are charged to.
        BodyBudget& Budget() const { return bodyBudget != nullptr ? *bodyBudget : BodyBudget::Process(); }
    };

    enum class Status {
        kNeedMore,        // no complete request yet
        kRequest,         // a request was taken
        kHeaderTooLarge,  // no end of the header block within the limit
        kBadFraming,      // a Content-Length that is no number, or a transfer coding
        kBodyTooLarge,    // the announced body exceeds the limit
        kBodyStalled,     // a block of the body came after too long a pause
        kOverBudget,      // the body's bytes did not fit in the body budget, and it gave way, or
                          // the system had no memory to map for the body it announced
        kHeaderTimedOut,  // the header block was not complete by its deadline
        kBodyTimedOut,    // the body was not complete by its deadline
    };

    // peer: whose share of the body budget the bodies are charged to; givesWay: ends the connection
    // when the body under way gives way to another.
    explicit HttpRequestReader(const Limits& limits, PeerAddress peer = 0, std::function<void()> givesWay = {})
        : limits_(limits), peer_(peer), givesWay_(std::move(givesWay)) {}

    // Adds received bytes; nowMs is a steady-clock time in milliseconds.
    void Append(const char* data, std::size_t length, int64_t nowMs);
    // Takes the next complete request into request, or reports why none can come.
    Status Next(HttpRequest& request);
    // True once for a request that asked to be told to continue before sending its body.
    bool TakeContinueRequest();

    // When a request is under way (some of it received, not all): when its progress so far stops
    // being enough, and the steady-clock time by which it must be complete.
    std::optional<int64_t> DueMs() const;
    std::optional<int64_t> DeadlineMs() const;
    // Fails the request under way when nowMs is past its deadline (kHeaderTimedOut or
    // kBodyTimedOut); kNeedMore otherwise.
    Status Expire(int64_t nowMs);
    // The connection gives way: whatever is under way is dropped, and nothing more is taken. True
    // when a body was under way (its peer is told it was refused; a header is not answered).
    bool GiveUp();

private:
    Status Fail(Status status);
    Status StartBody();
    bool UnderWay() const { return failure_ == Status::kNeedMore && (inBody_ || !pending_.empty()); }
    uint64_t BodyBytesIn() const { return current_.body.size() + pending_.size(); }

    Limits limits_;
    PeerAddress peer_;
    std::function<void()> givesWay_;
    BodyBudget::Grant bodyGrant_;  // before current_: the body is freed before its charge ends
    std::string pending_;      // received bytes not yet taken
    std::size_t scanned_ = 0;  // bytes of pending_ already searched for the end of the header block
    bool inBody_ = false;
    HttpRequest current_;
    uint64_t expected_ = 0;
    int64_t lastAppendMs_ = 0;
    int64_t lastBodyBlockMs_ = 0;
    int64_t requestStartMs_ = 0;
    uint64_t requestBytes_ = 0;
    int64_t bodyStartMs_ = 0;
    bool stalled_ = false;
    bool continueWanted_ = false;
    Status failure_ = Status::kNeedMore;
};

}  // namespace zorv::aldrith::networking
