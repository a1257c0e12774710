#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>

#include "networking/peer_address.h"

namespace zorv::aldrith::networking {

// What a server remembers of the peer addresses it has met: which were closed for slowness, and
// which it served. A peer closed for slowness is barred for a while; one closed again soon after
// is barred twice as long, up to a limit, so an attack that keeps coming back loses more each time;
// and each address's bar runs a little longer or shorter than another's, so that bars set in one
// burst do not all end in one. Memory is bounded: past its capacity the peer met least recently is
// forgotten first.
class PeerHistory {
public:
    static constexpr std::size_t kCapacity = 4096;
    // A peer served this recently, and not closed for slowness since, counts as proven.
    static constexpr int64_t kProvenForMs = 10 * 60 * 1000;
    // Repeat offences double the bar up to 2^kMaxDoublings times its first length.
    static constexpr uint32_t kMaxDoublings = 4;

    explicit PeerHistory(std::size_t capacity = kCapacity) : capacity_(capacity == 0 ? 1 : capacity) {}

    // The peer was closed for slowness at nowMs; its first bar lasts about penaltyMs.
    void MarkSlow(PeerAddress peer, int64_t nowMs, int64_t penaltyMs);
    // A request of the peer was answered at nowMs.
    void MarkServed(PeerAddress peer, int64_t nowMs);
    bool IsSlow(PeerAddress peer, int64_t nowMs) const;
    bool IsProven(PeerAddress peer, int64_t nowMs) const;
    // When the peer's bar ends; 0 when it has none.
    int64_t BarredUntilMs(PeerAddress peer) const;
    std::size_t Size() const { return records_.size(); }

private:
    struct Record {
        int64_t slowAtMs = -1;      // last closed for slowness
        int64_t barredUntilMs = 0;
        uint32_t strikes = 0;       // offences in a row, each soon after the bar before
        int64_t servedAtMs = -1;    // last answered
        std::list<PeerAddress>::iterator age;  // place in recency_
    };
    Record& Touch(PeerAddress peer);
    const Record* Find(PeerAddress peer) const;

    std::size_t capacity_;
    std::unordered_map<PeerAddress, Record> records_;
    std::list<PeerAddress> recency_;  // most recently met first
};

}  // namespace zorv::aldrith::networking
