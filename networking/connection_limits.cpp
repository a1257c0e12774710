#include "networking/connection_limits.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>

namespace zorv::aldrith::networking {
namespace {

using Phase = ConnectionActivity::Phase;

enum Tier : int {
    kEnding,
    kIdleLongest,
    kSlowPeersNewest,
    kFurthestBehind,
    kHeldLongest,
    kUnprovenNewest,
    kBusiestPeersShare,
};

void ShutDown(int socket) { ::shutdown(socket, SHUT_RDWR); }

std::vector<bool> PollClosedByPeer(const std::vector<int>& sockets) {
    std::vector<pollfd> fds(sockets.size());
    for (std::size_t i = 0; i < sockets.size(); ++i) fds[i] = {sockets[i], POLLRDHUP, 0};
    std::vector<bool> closed(sockets.size(), false);
    if (::poll(fds.data(), fds.size(), 0) <= 0) return closed;
    for (std::size_t i = 0; i < fds.size(); ++i) closed[i] = (fds[i].revents & (POLLRDHUP | POLLHUP)) != 0;
    return closed;
}

}  // namespace

ConnectionLimits::ConnectionLimits(SocketOps ops) : ops_(std::move(ops)) {
    if (!ops_.evict) ops_.evict = ShutDown;
    if (!ops_.closedByPeer) ops_.closedByPeer = PollClosedByPeer;
}

bool ConnectionLimits::Admit(const Caps& caps, int socket, int64_t nowMs) {
    return Admit(caps, socket, PeerAddressOf(socket), nowMs);
}

ConnectionLimits::Held ConnectionLimits::HeldByPeer() const {
    Held held;
    for (const auto& [s, entry] : entries_) {
        if (Counts(entry)) ++held[entry.peer];
    }
    return held;
}

void ConnectionLimits::CountFor(Peer peer, std::size_t& total, std::size_t& mine) const {
    total = 0;
    mine = 0;
    for (const auto& [s, entry] : entries_) {
        if (!Counts(entry)) continue;
        ++total;
        if (entry.peer == peer) ++mine;
    }
}

bool ConnectionLimits::Admit(const Caps& caps, int socket, Peer peer, int64_t nowMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Threads of connections on their way out still run: they too are bounded.
    if (entries_.size() >= caps.maxConnections + caps.maxLeaving) return false;
    std::size_t total = 0;
    std::size_t mine = 0;
    CountFor(peer, total, mine);
    // A slow peer coming back again and again into a full table is turned away at the least cost.
    const bool slow = history_.IsSlow(peer, nowMs);
    if (slow && total >= caps.maxConnections && mine < caps.maxPerPeer) return false;
    if (mine >= caps.maxPerPeer || total >= caps.maxConnections) {
        FindClosedByPeer();
        CountFor(peer, total, mine);
    }

    if (mine >= caps.maxPerPeer) {
        // A client's own pool: its connection idle longest makes room for its new one.
        auto own = entries_.end();
        int64_t since = 0;
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            const ConnectionActivity::Snapshot now = it->second.activity.Read();
            if (!Counts(it->second) || it->second.peer != peer || now.phase != Phase::kIdle) continue;
            if (own == entries_.end() || now.idleSinceMs < since) {
                own = it;
                since = now.idleSinceMs;
            }
        }
        if (own == entries_.end()) return false;
        EvictEntry(own);
        return Register(caps, socket, peer, nowMs);
    }
    if (total < caps.maxConnections) return Register(caps, socket, peer, nowMs);
    if (slow) return false;

    const Held held = HeldByPeer();
    auto victim = entries_.end();
    Rank best{};
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (!Counts(it->second)) continue;
        const std::optional<Rank> rank = RankOf(caps, it->second, peer, held, mine, nowMs);
        if (!rank) continue;
        if (victim == entries_.end() || rank->tier < best.tier || (rank->tier == best.tier && rank->key > best.key)) {
            victim = it;
            best = *rank;
        }
    }
    if (victim == entries_.end()) return false;
    if (best.tier == kFurthestBehind) history_.MarkSlow(victim->second.peer, nowMs, caps.slowPeerPenaltyMs);
    EvictEntry(victim);
    return Register(caps, socket, peer, nowMs);
}

std::optional<ConnectionLimits::Rank> ConnectionLimits::RankOf(const Caps& caps, const Entry& entry, Peer newcomer,
                                                               const Held& held, std::size_t mine,
                                                               int64_t nowMs) const {
    const ConnectionActivity::Snapshot now = entry.activity.Read();
    switch (now.phase) {
        case Phase::kClosing: return Rank{kEnding, 0};
        case Phase::kHandling: return std::nullopt;
        case Phase::kIdle:
            // A peer with many connections cannot close the idle ones of peers with few.
            if (held.at(entry.peer) < mine) return std::nullopt;
            return Rank{kIdleLongest, nowMs - now.idleSinceMs};
        case Phase::kHeader:
        case Phase::kBody:
        case Phase::kSending: break;
    }
    if (history_.IsSlow(entry.peer, nowMs)) return Rank{kSlowPeersNewest, entry.admittedMs};
    if (nowMs > now.dueMs) return Rank{kFurthestBehind, nowMs - now.dueMs};
    if (nowMs - now.busySinceMs > caps.holdMs) return Rank{kHeldLongest, nowMs - now.busySinceMs};
    if (history_.IsProven(newcomer, nowMs) && !history_.IsProven(entry.peer, nowMs)) {
        return Rank{kUnprovenNewest, entry.admittedMs};
    }
    // The old fair share: a peer holding fewer than its share may take from the peer holding the most.
    const std::size_t peers = held.size() + (mine == 0 ? 1 : 0);
    const std::size_t share = std::max<std::size_t>(1, caps.maxConnections / peers);
    const auto top = std::max_element(held.begin(), held.end(),
                                      [](const auto& a, const auto& b) { return a.second < b.second; });
    if (mine < share && entry.peer == top->first && top->second > mine + 1) {
        return Rank{kBusiestPeersShare, nowMs - now.dueMs};
    }
    return std::nullopt;
}

bool ConnectionLimits::Register(const Caps& caps, int socket, Peer peer, int64_t nowMs) {
    const auto [it, inserted] = entries_.try_emplace(socket, peer, nextId_, nowMs, nowMs + caps.headerGraceMs);
    if (inserted) ++nextId_;
    return inserted;
}

void ConnectionLimits::EvictEntry(Table::iterator victim) {
    victim->second.evicted = true;
    ops_.evict(victim->first);
}

void ConnectionLimits::FindClosedByPeer() {
    std::vector<int> sockets;
    std::vector<Entry*> open;
    for (auto& [socket, entry] : entries_) {
        if (!Counts(entry)) continue;
        sockets.push_back(socket);
        open.push_back(&entry);
    }
    const std::vector<bool> closed = ops_.closedByPeer(sockets);
    for (std::size_t i = 0; i < open.size() && i < closed.size(); ++i) open[i]->closedByPeer = closed[i];
}

ConnectionActivity* ConnectionLimits::ActivityOf(int socket) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = entries_.find(socket);
    return it == entries_.end() ? nullptr : &it->second.activity;
}

uint64_t ConnectionLimits::IdOf(int socket) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = entries_.find(socket);
    return it == entries_.end() ? 0 : it->second.id;
}

void ConnectionLimits::Evict(int socket, uint64_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = entries_.find(socket);
    if (it != entries_.end() && it->second.id == id && !it->second.evicted) EvictEntry(it);
}

void ConnectionLimits::ClosedForSlowness(const Caps& caps, int socket, int64_t nowMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = entries_.find(socket);
    if (it != entries_.end()) history_.MarkSlow(it->second.peer, nowMs, caps.slowPeerPenaltyMs);
}

void ConnectionLimits::Served(int socket, int64_t nowMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = entries_.find(socket);
    if (it != entries_.end()) history_.MarkServed(it->second.peer, nowMs);
}

void ConnectionLimits::Leave(int socket) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.erase(socket);
}

std::size_t ConnectionLimits::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [this](const auto& e) { return Counts(e.second); }));
}

std::size_t ConnectionLimits::CountIdle() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [this](const auto& e) {
        return Counts(e.second) && e.second.activity.Read().phase == Phase::kIdle;
    }));
}

std::size_t ConnectionLimits::Registered() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

}  // namespace zorv::aldrith::networking
