#include "networking/connection_limits.h"

#include <sys/socket.h>

#include <algorithm>
#include <limits>

namespace zorv::aldrith::networking {

void ConnectionActivity::Set(Phase phase, int64_t sinceMs, uint64_t bytes) {
    sinceMs_.store(sinceMs, std::memory_order_relaxed);
    bytes_.store(bytes, std::memory_order_relaxed);
    phase_.store(phase, std::memory_order_relaxed);
}

void ConnectionActivity::Idle(int64_t sinceMs) { Set(kIdle, sinceMs, 0); }

void ConnectionActivity::ReceivingHeader(int64_t startMs, uint64_t bytes) { Set(kHeader, startMs, bytes); }

void ConnectionActivity::ReceivingBody(int64_t startMs, uint64_t bytes) { Set(kBody, startMs, bytes); }

void ConnectionActivity::Handling() { phase_.store(kHandling, std::memory_order_relaxed); }

ConnectionLimits::ConnectionLimits(std::function<void(int socket)> evict) : evict_(std::move(evict)) {
    if (!evict_) evict_ = [](int socket) { ::shutdown(socket, SHUT_RDWR); };
}

bool ConnectionLimits::Admit(const Caps& caps, int socket, int64_t nowMs) {
    return Admit(caps, socket, PeerAddressOf(socket), nowMs);
}

bool ConnectionLimits::Admit(const Caps& caps, int socket, Peer peer, int64_t nowMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    Held held;
    std::size_t total = 0;
    for (const auto& [s, entry] : entries_) {
        if (entry.evicted) continue;
        ++held[entry.peer];
        ++total;
    }
    const std::size_t mine = held.count(peer) ? held[peer] : 0;
    if (mine >= caps.maxPerPeer) return false;
    if (total < caps.maxConnections) return Register(socket, peer, nowMs);
    if (IsSlowPeer(caps, peer, nowMs)) return false;

    // Only connections of peers holding at least as many as the newcomer's own are considered, so
    // that a peer with many connections cannot close those of peers with few.
    const auto idle = ChooseOldest(ConnectionActivity::kIdle, held, mine, std::numeric_limits<int64_t>::max());
    if (idle != entries_.end()) {
        Evict(idle);
        return Register(socket, peer, nowMs);
    }
    const auto slowHeader = ChooseOldest(ConnectionActivity::kHeader, held, mine, nowMs - caps.headerGraceMs);
    if (slowHeader != entries_.end()) {
        RememberSlowPeer(slowHeader->second.peer, nowMs);
        Evict(slowHeader);
        return Register(socket, peer, nowMs);
    }
    const std::size_t peers = held.size() + (mine == 0 ? 1 : 0);
    const std::size_t share = std::max<std::size_t>(1, caps.maxConnections / peers);
    if (mine >= share) return false;
    const auto top =
        std::max_element(held.begin(), held.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    if (top->second <= mine + 1) return false;  // taking one would only swap who is short
    const auto victim = ChooseSlowest(top->first, nowMs);
    if (victim == entries_.end()) return false;
    Evict(victim);
    return Register(socket, peer, nowMs);
}

bool ConnectionLimits::Register(int socket, Peer peer, int64_t nowMs) {
    const auto [it, inserted] = entries_.try_emplace(socket, peer);
    it->second.activity.ReceivingHeader(nowMs, 0);
    return inserted;
}

void ConnectionLimits::Evict(Table::iterator victim) {
    victim->second.evicted = true;
    evict_(victim->first);
}

ConnectionLimits::Table::iterator ConnectionLimits::ChooseOldest(ConnectionActivity::Phase phase, const Held& held,
                                                                 std::size_t atLeast, int64_t before) {
    auto best = entries_.end();
    int64_t bestSince = 0;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        const Entry& entry = it->second;
        if (entry.evicted || held.at(entry.peer) < atLeast ||
            entry.activity.phase_.load(std::memory_order_relaxed) != phase) {
            continue;
        }
        const int64_t since = entry.activity.sinceMs_.load(std::memory_order_relaxed);
        if (since >= before) continue;
        if (best == entries_.end() || since < bestSince) {
            best = it;
            bestSince = since;
        }
    }
    return best;
}

ConnectionLimits::Table::iterator ConnectionLimits::ChooseSlowest(Peer fromPeer, int64_t nowMs) {
    auto best = entries_.end();
    bool bestIdle = false;
    long double bestRate = 0;
    int64_t bestSince = 0;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        Entry& entry = it->second;
        if (entry.evicted || entry.peer != fromPeer) continue;
        const uint8_t phase = entry.activity.phase_.load(std::memory_order_relaxed);
        if (phase == ConnectionActivity::kHandling) continue;
        const bool idle = phase == ConnectionActivity::kIdle;
        const int64_t since = entry.activity.sinceMs_.load(std::memory_order_relaxed);
        // Bytes per millisecond of the request under way; an idle connection sorts first anyway.
        const long double rate = idle ? 0
                                      : static_cast<long double>(entry.activity.bytes_.load(std::memory_order_relaxed)) /
                                            static_cast<long double>(std::max<int64_t>(nowMs - since, 1));
        bool better;
        if (best == entries_.end()) {
            better = true;
        } else if (idle != bestIdle) {
            better = idle;
        } else if (!idle && rate != bestRate) {
            better = rate < bestRate;
        } else {
            better = since < bestSince;
        }
        if (better) {
            best = it;
            bestIdle = idle;
            bestRate = rate;
            bestSince = since;
        }
    }
    return best;
}

bool ConnectionLimits::IsSlowPeer(const Caps& caps, Peer peer, int64_t nowMs) const {
    const auto it = slowPeers_.find(peer);
    return it != slowPeers_.end() && nowMs - it->second < caps.slowPeerPenaltyMs;
}

void ConnectionLimits::RememberSlowPeer(Peer peer, int64_t nowMs) {
    if (slowPeers_.size() >= kMaxSlowPeers && slowPeers_.count(peer) == 0) {
        const auto oldest = std::min_element(slowPeers_.begin(), slowPeers_.end(),
                                             [](const auto& a, const auto& b) { return a.second < b.second; });
        slowPeers_.erase(oldest);
    }
    slowPeers_[peer] = nowMs;
}

void ConnectionLimits::ClosedForSlowness(int socket, int64_t nowMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = entries_.find(socket);
    if (it != entries_.end()) RememberSlowPeer(it->second.peer, nowMs);
}

ConnectionActivity* ConnectionLimits::ActivityOf(int socket) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = entries_.find(socket);
    return it == entries_.end() ? nullptr : &it->second.activity;
}

void ConnectionLimits::Leave(int socket) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.erase(socket);
}

std::size_t ConnectionLimits::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e.second.evicted; }));
}

std::size_t ConnectionLimits::CountIdle() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) {
        return !e.second.evicted &&
               e.second.activity.phase_.load(std::memory_order_relaxed) == ConnectionActivity::kIdle;
    }));
}

}  // namespace zorv::aldrith::networking
