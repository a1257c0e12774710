#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "networking/http_request.h"

namespace zorv::aldrith::networking {

// Cuts the byte stream of one connection into requests: a header block up to its blank line, then
// exactly Content-Length body bytes. Every byte is untrusted: the header block and the body are
// bounded, and a body whose next block comes too late is abandoned. Once a request could not be
// framed, the reader reports that fault for good (the stream can no longer be trusted).
class HttpRequestReader {
public:
    struct Limits {
        std::size_t maxHeaderBytes = 8 * 1024;
        uint64_t maxBodyBytes = 8 * 1024 * 1024;
        int64_t maxBodyGapMs = 1000;  // longest pause between two blocks of one body
    };

    enum class Status {
        kNeedMore,        // no complete request yet
        kRequest,         // a request was taken
        kHeaderTooLarge,  // no end of the header block within the limit
        kBadFraming,      // a Content-Length that is no number, or a transfer coding
        kBodyTooLarge,    // the announced body exceeds the limit
        kBodyStalled,     // a block of the body came after too long a pause
    };

    explicit HttpRequestReader(const Limits& limits) : limits_(limits) {}

    // Adds received bytes; nowMs is a steady-clock time in milliseconds.
    void Append(const char* data, std::size_t length, int64_t nowMs);
    // Takes the next complete request into request, or reports why none can come.
    Status Next(HttpRequest& request);
    // True once for a request that asked to be told to continue before sending its body.
    bool TakeContinueRequest();

private:
    Status Fail(Status status);
    Status StartBody();

    Limits limits_;
    std::string pending_;      // received bytes not yet taken
    std::size_t scanned_ = 0;  // bytes of pending_ already searched for the end of the header block
    bool inBody_ = false;
    HttpRequest current_;
    uint64_t expected_ = 0;
    int64_t lastAppendMs_ = 0;
    int64_t lastBodyBlockMs_ = 0;
    bool stalled_ = false;
    bool continueWanted_ = false;
    Status failure_ = Status::kNeedMore;
};

}  // namespace zorv::aldrith::networking
