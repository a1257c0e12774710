#include "networking/connection_limits.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>

namespace zorv::aldrith::networking {

void ConnectionActivity::Idle(int64_t sinceMs) {
    sinceMs_.store(sinceMs, std::memory_order_relaxed);
    phase_.store(kIdle, std::memory_order_relaxed);
}

void ConnectionActivity::Receiving(int64_t startMs, uint64_t bytes) {
    sinceMs_.store(startMs, std::memory_order_relaxed);
    bytes_.store(bytes, std::memory_order_relaxed);
    phase_.store(kReceiving, std::memory_order_relaxed);
}

void ConnectionActivity::Handling() { phase_.store(kHandling, std::memory_order_relaxed); }

ConnectionLimits::ConnectionLimits(std::function<void(int socket)> evict) : evict_(std::move(evict)) {
    if (!evict_) evict_ = [](int socket) { ::shutdown(socket, SHUT_RDWR); };
}

bool ConnectionLimits::Admit(const Caps& caps, int socket, int64_t nowMs) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    const bool known = ::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
                       address.sin_family == AF_INET;
    return Admit(caps, socket, known ? ntohl(address.sin_addr.s_addr) : 0, nowMs);
}

bool ConnectionLimits::Admit(const Caps& caps, int socket, Peer peer, int64_t nowMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::map<Peer, std::size_t> held;
    std::size_t total = 0;
    for (const auto& [s, entry] : entries_) {
        if (entry.evicted) continue;
        ++held[entry.peer];
        ++total;
    }
    const std::size_t mine = held.count(peer) ? held[peer] : 0;
    if (mine >= caps.maxPerPeer) return false;
    if (total >= caps.maxConnections) {
        const std::size_t peers = held.size() + (mine == 0 ? 1 : 0);
        const std::size_t share = std::max<std::size_t>(1, caps.maxConnections / peers);
        // A connection with no request in progress waits at no one's cost but the newcomer's: the
        // one idle longest goes, of a peer that holds at least as many as the newcomer's own, so
        // that a peer with many connections cannot close those of peers with few.
        const auto idle = ChooseIdle(held, mine);
        if (idle != entries_.end()) {
            idle->second.evicted = true;
            evict_(idle->first);
            return Register(socket, peer, nowMs);
        }
        if (mine >= share) return false;
        const auto top = std::max_element(held.begin(), held.end(),
                                          [](const auto& a, const auto& b) { return a.second < b.second; });
        if (top->second <= mine + 1) return false;  // taking one would only swap who is short
        const auto victim = ChooseVictim(top->first, nowMs);
        if (victim == entries_.end()) return false;
        victim->second.evicted = true;
        evict_(victim->first);
    }
    return Register(socket, peer, nowMs);
}

bool ConnectionLimits::Register(int socket, Peer peer, int64_t nowMs) {
    const auto [it, inserted] = entries_.try_emplace(socket, peer);
    it->second.activity.Idle(nowMs);
    return inserted;
}

ConnectionLimits::Table::iterator ConnectionLimits::ChooseIdle(const std::map<Peer, std::size_t>& held,
                                                               std::size_t atLeast) {
    auto best = entries_.end();
    int64_t bestSince = 0;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        const Entry& entry = it->second;
        if (entry.evicted || held.at(entry.peer) < atLeast ||
            entry.activity.phase_.load(std::memory_order_relaxed) != ConnectionActivity::kIdle) {
            continue;
        }
        const int64_t since = entry.activity.sinceMs_.load(std::memory_order_relaxed);
        if (best == entries_.end() || since < bestSince) {
            best = it;
            bestSince = since;
        }
    }
    return best;
}

ConnectionLimits::Table::iterator ConnectionLimits::ChooseVictim(Peer fromPeer, int64_t nowMs) {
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

}  // namespace zorv::aldrith::networking
