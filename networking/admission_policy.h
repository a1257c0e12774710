#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "networking/connection_activity.h"
#include "networking/pace.h"
#include "networking/peer_address.h"

namespace zorv::aldrith::networking {

// Who gives way when a connection arrives: one pure function over what the server knows of each
// connection it holds, so that the rules stand in one place, in the order they apply.
//
// A connection is judged by what it does, and only by that: how far behind the pace of its phase
// it is (see Pace and GiveWayOrder). Nothing is remembered of an address, so a peer cannot be
// barred for another connection's slowness, nor slip past a bar by coming from elsewhere. A
// connection that is found slow is closed by its own deadline; until then, whenever a newcomer needs
// its slot, the one furthest behind gives way, whether it stalls its header, its body or the reading
// of its replies, and whether its peer was ever served or not; of connections far enough ahead, the
// one held first. An honest request is whole within milliseconds of its connect and answered soon
// after; a stalling peer ends up furthest behind of all, or held longest, however many addresses it
// comes from and however short a time it stays. A connection whose handler is at work is never
// behind; how a connection gives way in each phase: see Connection.
struct AdmissionCaps {
    std::size_t maxConnections = 32;  // slots
    std::size_t maxPerPeer = 8;       // slots one address holds at most
    std::size_t maxLeaving = 8;       // connections given way or closed by their peer, threads not yet ended
};

// One connection the server holds, as the rules see it.
struct Standing {
    PeerAddress peer = 0;
    ConnectionActivity::Phase phase = ConnectionActivity::Phase::kReceiving;
    int64_t dueMs = 0;        // see ConnectionActivity
    // Its peer has closed its side and nothing is left between them: all it sent has been read, and
    // all of any reply taken.
    bool peerClosed = false;
};

// Which rule decided.
enum class AdmissionRule {
    kOwnCap,          // the newcomer's address holds its cap
    kFreeSlot,        // a slot was free
    kFurthestBehind,  // every slot was taken
};

struct Admission {
    AdmissionRule rule;
    bool admitted;
    std::optional<std::size_t> givesWay;  // index of the connection whose slot the newcomer takes
};

// The rules, in the order they apply (connections ending anyway, or done with a peer that has
// closed while no handler of theirs is at work, take no slot):
//   1. an address at its cap takes no other address's slot: its own connection furthest behind
//      gives way to its newcomer;
//   2. a free slot is taken;
//   3. the connection furthest behind its pace gives way.
// Of connections as far behind at nowMs (see GiveWayOrder), the one held first (first in `held`)
// gives way. With no connection that takes a slot where one must give way (only caps of 0 leave
// none), the newcomer is turned away.
Admission Admit(std::span<const Standing> held, PeerAddress newcomer, const AdmissionCaps& caps, int64_t nowMs);

}  // namespace zorv::aldrith::networking
