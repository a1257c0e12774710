/*
 * Keeps account of memory charged by many threads at once. Each charge is an entry in holds_ under
 * a rising id, while inUse_ and heldByPeer_ are running sums of those entries, so all three change
 * together under mutex_. A Grant carries the id, and resetting it removes the entry and wakes
 * bodies waiting in Grow. Grow either charges at once, or marks other bodies as giving way, calls
 * their hooks and sleeps until their grants end.
 */
#include "networking/body_budget.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace zorv::aldrith::networking {

BodyBudget::Grant& BodyBudget::Grant::operator=(Grant&& other) noexcept {
    // Without this test, assigning a grant to itself would give its charge back.
    if (this != &other) {
        Reset();
        budget_ = other.budget_;
        id_ = other.id_;
        other.budget_ = nullptr;
    }
    return *this;
}

void BodyBudget::Grant::Reset() {
    if (budget_ == nullptr) return;
    BodyBudget* budget = budget_;
    // Cleared before Give, so a second Reset or the destructor finds nothing left to return.
    budget_ = nullptr;
    budget->Give(id_);
}

bool BodyBudget::Grant::Grow(uint64_t bytesIn, int64_t nowMs, int64_t waitMs) {
    return budget_ != nullptr && budget_->Grow(id_, bytesIn, nowMs, waitMs);
}

void BodyBudget::Grant::Complete() {
    // Clearing underWay takes the body out of ChooseLocked's candidates; its bytes stay counted
    // until Give.
    if (budget_ != nullptr) budget_->WithHold(id_, [](Hold& hold) { hold.underWay = false; });
}

template <typename F>
void BodyBudget::WithHold(uint64_t id, F&& f) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = holds_.find(id);
    if (it != holds_.end()) f(it->second);
}

BodyBudget& BodyBudget::Process() {
    // threads may outlive main
    static BodyBudget* const budget = new BodyBudget(kProcessBytes, kProcessPeerShareBytes);
    return *budget;
}

uint64_t BodyBudget::HeldByLocked(PeerAddress peer) const {
    const auto held = heldByPeer_.find(peer);
    return held == heldByPeer_.end() ? 0 : held->second;
}

uint64_t BodyBudget::AddLocked(Hold hold) {
    inUse_ += hold.bytes;
    // A body starts with 0 bytes and must not leave an entry here, since the map lists only
    // addresses that hold something.
    if (hold.bytes > 0) heldByPeer_[hold.peer] += hold.bytes;
    const uint64_t id = nextId_++;
    holds_.emplace(id, std::move(hold));
    return id;
}

bool BodyBudget::TryCharge(uint64_t bytes, Grant& grant, PeerAddress peer) {
    // Must come before the lock: ending an old charge goes through Give, which locks the same
    // non-recursive mutex_. It also lets the old bytes count as free in the test below.
    grant.Reset();
    std::lock_guard<std::mutex> lock(mutex_);
    if (inUse_ + bytes > capacity_ || HeldByLocked(peer) + bytes > peerShare_) return false;
    Hold hold;
    hold.peer = peer;
    hold.bytes = bytes;
    grant = Grant(this, AddLocked(std::move(hold)));
    return true;
}

void BodyBudget::StartBody(const Body& body, Grant& grant) {
    grant.Reset();
    Hold hold;
    hold.peer = body.peer;
    hold.underWay = true;
    hold.startMs = body.startMs;
    hold.pace = body.pace;
    hold.givesWay = body.givesWay;
    std::lock_guard<std::mutex> lock(mutex_);
    grant = Grant(this, AddLocked(std::move(hold)));
}

bool BodyBudget::Grow(uint64_t id, uint64_t bytesIn, int64_t nowMs, int64_t waitMs) {
    // One deadline for the whole call, so repeated wake-ups do not lengthen the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    std::unique_lock<std::mutex> lock(mutex_);
    // After a timeout the loop runs once more, because memory may have come back just as the wait
    // ended.
    for (bool lastLook = false;;) {
        // Looked up afresh each round: the lock is released during hooks and waits, and another
        // body may have made this one give way meanwhile.
        const auto it = holds_.find(id);
        if (it == holds_.end() || it->second.gaveWay) return false;
        Hold& hold = it->second;
        if (bytesIn <= hold.bytes) return true;
        const uint64_t more = bytesIn - hold.bytes;
        const uint64_t itsAddress = HeldByLocked(hold.peer) + more;
        const uint64_t all = inUse_ + more;
        if (itsAddress <= peerShare_ && all <= capacity_) {
            inUse_ += more;
            heldByPeer_[hold.peer] += more;
            hold.bytes = bytesIn;
            return true;
        }
        if (lastLook) return false;
        // Who gives way, counting what the bodies that already did still hold: it comes back with
        // their connections.
        uint64_t comingBack = 0;
        uint64_t comingBackToItsAddress = 0;
        for (const auto& [otherId, other] : holds_) {
            if (!other.gaveWay) continue;
            comingBack += other.bytes;
            if (other.peer == hold.peer) comingBackToItsAddress += other.bytes;
        }
        // Stops at 0 instead of wrapping. With a capacity of 100, a wanted total of 120 and 15
        // coming back, it gives 5, so only 5 more bytes have to be found.
        const auto shortBy = [](uint64_t wanted, uint64_t room) { return wanted > room ? wanted - room : 0; };
        std::vector<Holds::iterator> chosen;
        if (!ChooseLocked(id, bytesIn, shortBy(itsAddress, peerShare_ + comingBackToItsAddress), true, nowMs, chosen)) {
            return false;
        }
        uint64_t chosenBytes = 0;
        for (const auto other : chosen) chosenBytes += other->second.bytes;
        // Bodies picked for the address's share free room in the whole budget too, so their bytes
        // are counted before more are picked.
        if (!ChooseLocked(id, bytesIn, shortBy(all, capacity_ + comingBack + chosenBytes), false, nowMs, chosen)) {
            return false;
        }
        // Nobody new is needed: what is coming back will be enough, so only its return is awaited.
        if (chosen.empty()) {
            lastLook = given_.wait_until(lock, deadline) == std::cv_status::timeout;
            continue;
        }
        // Hooks are moved out of their holds because another thread may erase those holds once the
        // lock is released.
        std::vector<std::function<void()>> hooks;
        for (const auto other : chosen) {
            other->second.gaveWay = true;
            if (other->second.givesWay) hooks.push_back(std::move(other->second.givesWay));
            other->second.givesWay = nullptr;
        }
        // Unlocked so that a hook may end a grant, which needs mutex_. The loop then checks for
        // room again before it waits, so bytes returned while the hooks ran are not missed.
        lock.unlock();
        for (const auto& hook : hooks) hook();
        lock.lock();
    }
}

bool BodyBudget::ChooseLocked(uint64_t id, uint64_t askingBytes, uint64_t bytes, bool ownAddress, int64_t nowMs,
                              std::vector<Holds::iterator>& chosen) {
    if (bytes == 0) return true;
    const Hold& asking = holds_.at(id);
    // In the order connections give way (see GiveWayOrder); a body's id tells when it started.
    std::vector<GiveWayOrder> order;
    for (auto other = holds_.begin(); other != holds_.end(); ++other) {
        const Hold& body = other->second;
        if (!body.underWay || body.gaveWay || (ownAddress && body.peer != asking.peer)) continue;
        if (std::find(chosen.begin(), chosen.end(), other) != chosen.end()) continue;
        // The asking body is judged with the bytes it has just received, though they are not
        // charged yet.
        const uint64_t bytesIn = other->first == id ? askingBytes : body.bytes;
        order.emplace_back(body.pace.DueMs(body.startMs, bytesIn), nowMs, other->first);
    }
    std::sort(order.begin(), order.end());
    uint64_t freed = 0;
    const std::size_t before = chosen.size();
    // To find 5 bytes with the order A (3 bytes), the asking body, B (10 bytes): A is picked, the
    // asking body comes next and ends the loop at 3, and the call fails with A dropped again. B is
    // never touched, being less far behind than the body asking.
    for (const GiveWayOrder& next : order) {
        if (freed >= bytes) break;
        if (next.heldSince == id) break;  // the body asking is itself the one to give way
        chosen.push_back(holds_.find(next.heldSince));
        freed += chosen.back()->second.bytes;
    }
    if (freed >= bytes) return true;
    chosen.resize(before);
    return false;
}

uint64_t BodyBudget::AvailableTo(PeerAddress peer) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (inUse_ >= capacity_) return 0;
    // The inner min keeps the subtraction from wrapping. With capacity 32, 30 in use, a share of
    // 24 and 10 held by peer, the result is min(2, 14) = 2.
    return std::min(capacity_ - inUse_, peerShare_ - std::min(peerShare_, HeldByLocked(peer)));
}

uint64_t BodyBudget::InUse() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inUse_;
}

void BodyBudget::Give(uint64_t id) {
    uint64_t bytes = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = holds_.find(id);
        if (it == holds_.end()) return;
        const Hold& hold = it->second;
        bytes = hold.bytes;
        inUse_ -= bytes;
        const auto held = heldByPeer_.find(hold.peer);
        if (held != heldByPeer_.end() && (held->second -= bytes) == 0) heldByPeer_.erase(held);
        holds_.erase(it);
    }
    // Wakes every waiter, since the bytes returned may suit one body and not another, or several
    // at once.
    given_.notify_all();
}

}  // namespace zorv::aldrith::networking
