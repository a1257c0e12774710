#include "networking/body_budget.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/free_memory.h"

namespace zorv::aldrith::networking {

BodyBudget::Grant& BodyBudget::Grant::operator=(Grant&& other) noexcept {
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
    budget_ = nullptr;
    budget->Give(id_);
}

void BodyBudget::Grant::Progress(uint64_t bytesIn) {
    if (budget_ != nullptr) budget_->WithHold(id_, [bytesIn](Hold& hold) { hold.bytesIn = bytesIn; });
}

void BodyBudget::Grant::Complete() {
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

uint64_t BodyBudget::RoomLocked(PeerAddress peer, uint64_t reservedForIt) const {
    const uint64_t committed = inUse_ + reservedBytes_ - reservedForIt;
    return committed >= capacity_ ? 0 : std::min(capacity_ - committed, peerShare_ - HeldByLocked(peer));
}

uint64_t BodyBudget::AddLocked(Hold hold) {
    inUse_ += hold.bytes;
    if (hold.bytes > 0) heldByPeer_[hold.peer] += hold.bytes;
    const uint64_t id = nextId_++;
    holds_.emplace(id, std::move(hold));
    return id;
}

bool BodyBudget::TryCharge(uint64_t bytes, Grant& grant, PeerAddress peer) {
    grant.Reset();
    std::lock_guard<std::mutex> lock(mutex_);
    if (bytes > RoomLocked(peer)) return false;
    Hold hold;
    hold.peer = peer;
    hold.bytes = bytes;
    grant = Grant(this, AddLocked(std::move(hold)));
    return true;
}

bool BodyBudget::ChargeBody(uint64_t bytes, Grant& grant, const Claim& claim, int64_t waitMs) {
    grant.Reset();
    Hold hold;
    hold.peer = claim.peer;
    hold.bytes = bytes;
    hold.underWay = true;
    hold.chargedAtMs = claim.nowMs;
    hold.pace = claim.pace;
    hold.takenOverHook = claim.takenOver;

    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(waitMs);
    std::unique_lock<std::mutex> lock(mutex_);
    // Room for this body: memory free now or given back while it waits, and what the bodies it takes
    // over will give back, kept for it before any later body.
    Reservation reserved(reservedBytes_);
    for (;;) {
        if (bytes <= RoomLocked(claim.peer, reserved.bytes)) {
            reserved.Release();
            grant = Grant(this, AddLocked(std::move(hold)));
            return true;
        }
        // Past its own share nothing is kept or taken over for it.
        if (bytes > peerShare_ - HeldByLocked(claim.peer)) return false;
        reserved.Add(std::min(RoomLocked(claim.peer), bytes - std::min(bytes, reserved.bytes)));
        const auto now = std::chrono::steady_clock::now();
        const int64_t nowMs = claim.nowMs + std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
        std::vector<std::function<void()>> hooks;
        if (reserved.bytes < bytes) hooks = TakeOverLocked(bytes - reserved.bytes, claim.peer, nowMs, reserved);
        if (!hooks.empty()) {
            lock.unlock();
            for (const auto& hook : hooks) hook();
            lock.lock();
            continue;  // what they give back may be in already
        }
        if (now >= deadline) return false;
        // Wait for memory given back, or for a body's grace to end.
        given_.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(kFirstBytesMs)));
    }
}

std::vector<std::function<void()>> BodyBudget::TakeOverLocked(uint64_t needed, PeerAddress claimant, int64_t nowMs,
                                                              Reservation& reserved) {
    struct Candidate {
        int64_t dueMs;
        uint64_t id;
    };
    std::vector<Candidate> candidates;
    uint64_t underWay = 0;  // what all bodies it may take over, spared for now or not, hold
    for (const auto& [id, other] : holds_) {
        if (!other.underWay || other.peer == claimant) continue;
        underWay += other.bytes;
        if (nowMs >= SparedUntilMs(other.pace, other.chargedAtMs, other.bytesIn)) {
            candidates.push_back({other.pace.DueMs(other.chargedAtMs, other.bytesIn), id});
        }
    }
    std::vector<std::function<void()>> hooks;
    // Nothing is taken over for a body that could not fit even once all those were.
    if (underWay < needed) return hooks;
    // Furthest behind first; of bodies equally far behind, the one charged first.
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.id < b.id; });
    uint64_t freed = 0;
    for (std::size_t i = 0; i < candidates.size() && freed < needed; ++i) {
        Hold& victim = holds_.at(candidates[i].id);
        victim.underWay = false;
        freed += victim.bytes;
        if (victim.takenOverHook) hooks.push_back(std::move(victim.takenOverHook));
        victim.takenOverHook = nullptr;
    }
    reserved.Add(freed);
    return hooks;
}

uint64_t BodyBudget::AvailableTo(PeerAddress peer) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return RoomLocked(peer);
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
    given_.notify_all();
    if (bytes >= platform::kFreeMemoryWorthReturningBytes) platform::ReturnFreeMemoryToSystem();
}

}  // namespace zorv::aldrith::networking
