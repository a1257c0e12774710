#pragma once

#include <algorithm>
#include <cstdint>

#include "networking/admission_policy.h"
#include "networking/http_request_reader.h"
#include "networking/pace.h"

namespace zorv::aldrith::networking {

// Everything a server bounds, in one place: which connections it keeps, how long and how slowly a
// peer may take, and what a request may carry.
struct ServerLimits {
    AdmissionCaps connections;
    int idleTimeoutMs = 60'000;  // a peer silent this long between requests loses its connection
    int sendTimeoutMs = 10'000;  // a peer that takes nothing of a reply this long loses its connection
    Pace replyPace{2'000};       // the pace a peer must read replies at once they wait for it
    int acceptRetryMs = 50;      // pause after running out of descriptors or memory
    HttpRequestReader::Limits request;

    // When a connection that waits for a request since sinceMs (accepted then, or answered) falls
    // behind: as a header that has sent nothing yet.
    constexpr int64_t WaitingDueMs(int64_t sinceMs) const { return request.headerPace.DueMs(sinceMs, 0); }
    // The shortest grace of any phase.
    constexpr int64_t LeastGraceMs() const {
        return std::min({request.headerPace.graceMs, request.bodyPace.graceMs, replyPace.graceMs});
    }
};

// Connections far enough ahead count alike (see kFarEnoughAheadMs) only if that is less than every
// grace: otherwise a newcomer inside its grace would rank behind a connection that merely has a
// longer one, and give way to it.
static_assert(kFarEnoughAheadMs < ServerLimits{}.LeastGraceMs());

}  // namespace zorv::aldrith::networking
