#include "networking/peer_history.h"

#include <algorithm>

namespace zorv::aldrith::networking {
namespace {

// Multiplying by an odd number permutes the last 8 bits, and this one scatters neighbouring
// addresses (127.0.0.2, .3, ...) far apart in that range.
constexpr uint32_t kScatterMultiplier = 2654435769u;
constexpr uint32_t kSteps = 256;

// Between none and half of a bar again, fixed for an address.
int64_t Stagger(PeerAddress peer, int64_t barMs) {
    const uint32_t step = (peer * kScatterMultiplier) % kSteps;
    return barMs * static_cast<int64_t>(step) / (2 * kSteps);
}

}  // namespace

PeerHistory::Record& PeerHistory::Touch(PeerAddress peer) {
    const auto found = records_.find(peer);
    if (found != records_.end()) {
        recency_.splice(recency_.begin(), recency_, found->second.age);
        return found->second;
    }
    if (records_.size() >= capacity_) {
        records_.erase(recency_.back());
        recency_.pop_back();
    }
    recency_.push_front(peer);
    Record& record = records_[peer];
    record.age = recency_.begin();
    return record;
}

const PeerHistory::Record* PeerHistory::Find(PeerAddress peer) const {
    const auto found = records_.find(peer);
    return found == records_.end() ? nullptr : &found->second;
}

void PeerHistory::MarkSlow(PeerAddress peer, int64_t nowMs, int64_t penaltyMs) {
    Record& record = Touch(peer);
    // Again within a first bar's length of the last bar's end: the offence repeats.
    const bool repeat = record.slowAtMs >= 0 && nowMs < record.barredUntilMs + penaltyMs;
    record.strikes = repeat ? std::min(record.strikes + 1, kMaxDoublings + 1) : 1;
    const int64_t barMs = penaltyMs << (record.strikes - 1);
    record.slowAtMs = nowMs;
    record.barredUntilMs = std::max(record.barredUntilMs, nowMs + barMs + Stagger(peer, barMs));
}

void PeerHistory::MarkServed(PeerAddress peer, int64_t nowMs) { Touch(peer).servedAtMs = nowMs; }

bool PeerHistory::IsSlow(PeerAddress peer, int64_t nowMs) const {
    const Record* record = Find(peer);
    return record != nullptr && nowMs < record->barredUntilMs;
}

bool PeerHistory::IsProven(PeerAddress peer, int64_t nowMs) const {
    const Record* record = Find(peer);
    return record != nullptr && record->servedAtMs > record->slowAtMs && nowMs - record->servedAtMs < kProvenForMs &&
           nowMs >= record->barredUntilMs;
}

int64_t PeerHistory::BarredUntilMs(PeerAddress peer) const {
    const Record* record = Find(peer);
    return record == nullptr ? 0 : record->barredUntilMs;
}

}  // namespace zorv::aldrith::networking
