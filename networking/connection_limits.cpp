#include "networking/connection_limits.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>

namespace zorv::aldrith::networking {
namespace {

// Whether the peer has closed and nothing is left between them: nothing it sent lies unread, and
// nothing sent to it waits to be taken. A thread may still send more (a handler's reply to come,
// or requests read but not yet answered): the answer holds for this moment only.
std::vector<bool> PollClosedByPeer(const std::vector<int>& sockets) {
    std::vector<pollfd> fds(sockets.size());
    for (std::size_t i = 0; i < sockets.size(); ++i) fds[i] = {sockets[i], POLLRDHUP, 0};
    std::vector<bool> closed(sockets.size(), false);
    if (::poll(fds.data(), fds.size(), 0) <= 0) return closed;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        int unread = 0;
        int unsent = 0;
        closed[i] = (fds[i].revents & (POLLRDHUP | POLLHUP)) != 0 && ::ioctl(fds[i].fd, FIONREAD, &unread) == 0 &&
                    unread == 0 && ::ioctl(fds[i].fd, TIOCOUTQ, &unsent) == 0 && unsent == 0;
    }
    return closed;
}

template <typename Table>
auto FindSocket(Table& table, int socket) {
    return std::find_if(table.begin(), table.end(), [socket](const auto& entry) { return entry.socket == socket; });
}

}  // namespace

ConnectionLimits::ConnectionLimits(SocketOps ops) : ops_(std::move(ops)) {
    if (!ops_.closedByPeer) ops_.closedByPeer = PollClosedByPeer;
}

std::vector<Standing> ConnectionLimits::Standings() const {
    std::vector<Standing> standings;
    standings.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        const ConnectionActivity::Snapshot now = entry.activity.Read();
        // A connection given way is on its way out, whatever its thread has last reported.
        const auto phase = entry.evicted ? ConnectionActivity::Phase::kEnding : now.phase;
        standings.push_back({entry.peer, phase, now.dueMs, entry.peerClosed});
    }
    return standings;
}

bool ConnectionLimits::Admit(const Caps& caps, int socket, PeerAddress peer, int64_t nowMs, int64_t dueMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (entries_.size() >= caps.maxConnections + caps.maxLeaving) return false;
    std::vector<Standing> standings = Standings();
    Admission admission = networking::Admit(standings, peer, caps, nowMs);
    if (admission.rule != AdmissionRule::kFreeSlot) {
        // Only at a cap does it matter which peers have gone: look, and decide again.
        FindClosedByPeer();
        standings = Standings();
        admission = networking::Admit(standings, peer, caps, nowMs);
    }
    if (!admission.admitted) return false;
    if (admission.givesWay) EvictEntry(*std::next(entries_.begin(), static_cast<std::ptrdiff_t>(*admission.givesWay)));
    entries_.emplace_back(socket, peer, nextId_++, dueMs);
    return true;
}

void ConnectionLimits::EvictEntry(Entry& entry) {
    entry.evicted = true;
    entry.activity.AskToGiveWay();
}

void ConnectionLimits::FindClosedByPeer() {
    std::vector<int> sockets;
    std::vector<Entry*> open;
    for (Entry& entry : entries_) {
        if (entry.evicted) continue;
        sockets.push_back(entry.socket);
        open.push_back(&entry);
    }
    const std::vector<bool> closed = ops_.closedByPeer(sockets);
    for (std::size_t i = 0; i < open.size() && i < closed.size(); ++i) open[i]->peerClosed = closed[i];
}

ConnectionActivity* ConnectionLimits::ActivityOf(int socket) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = FindSocket(entries_, socket);
    return it == entries_.end() ? nullptr : &it->activity;
}

uint64_t ConnectionLimits::IdOf(int socket) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = FindSocket(entries_, socket);
    return it == entries_.end() ? 0 : it->id;
}

void ConnectionLimits::Evict(int socket, uint64_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = FindSocket(entries_, socket);
    if (it != entries_.end() && it->id == id && !it->evicted) EvictEntry(*it);
}

void ConnectionLimits::EvictAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Entry& entry : entries_) EvictEntry(entry);
}

void ConnectionLimits::Leave(int socket) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = FindSocket(entries_, socket);
    if (it != entries_.end()) entries_.erase(it);
}

}  // namespace zorv::aldrith::networking
