#pragma once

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
};

}  // namespace zorv::aldrith::networking
