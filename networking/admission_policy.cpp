#include "networking/admission_policy.h"

namespace zorv::aldrith::networking {
namespace {

using Phase = ConnectionActivity::Phase;

// A connection done with a peer that has closed ends as soon as its thread runs. One whose peer has
// closed only its sending side after a request (as HTTP allows) takes its slot while its request is
// handled and its reply sent.
bool TakesASlot(const Standing& standing) {
    return standing.phase != Phase::kEnding && !(standing.peerClosed && standing.phase != Phase::kHandling);
}

// Of the connections that take a slot and are among those named, the first to give way at nowMs.
template <typename Among>
std::optional<std::size_t> FurthestBehind(std::span<const Standing> held, int64_t nowMs, Among among) {
    std::optional<std::size_t> furthest;
    std::optional<GiveWayOrder> furthestOrder;
    for (std::size_t i = 0; i < held.size(); ++i) {
        const Standing& standing = held[i];
        if (!TakesASlot(standing) || !among(standing)) continue;
        const GiveWayOrder order(standing.dueMs, nowMs, i);  // held in the order admitted
        if (!furthestOrder || order < *furthestOrder) {
            furthest = i;
            furthestOrder = order;
        }
    }
    return furthest;
}

Admission GiveWay(AdmissionRule rule, std::optional<std::size_t> givesWay) {
    return {rule, givesWay.has_value(), givesWay};
}

}  // namespace

Admission Admit(std::span<const Standing> held, PeerAddress newcomer, const AdmissionCaps& caps, int64_t nowMs) {
    std::size_t taken = 0;
    std::size_t own = 0;
    for (const Standing& standing : held) {
        if (!TakesASlot(standing)) continue;
        ++taken;
        if (standing.peer == newcomer) ++own;
    }
    if (own >= caps.maxPerPeer) {
        return GiveWay(AdmissionRule::kOwnCap, FurthestBehind(held, nowMs, [newcomer](const Standing& s) {
                           return s.peer == newcomer;
                       }));
    }
    if (taken < caps.maxConnections) return {AdmissionRule::kFreeSlot, true, std::nullopt};
    return GiveWay(AdmissionRule::kFurthestBehind, FurthestBehind(held, nowMs, [](const Standing&) { return true; }));
}

}  // namespace zorv::aldrith::networking
