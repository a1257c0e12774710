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

uint64_t BodyBudget::Grant::Bytes() const {
    uint64_t bytes = 0;
    if (budget_ != nullptr) budget_->WithHold(id_, [&bytes](Hold& hold) { bytes = hold.bytes; });
    return bytes;
}

void BodyBudget::Grant::Progress(uint64_t bytesIn) {
    if (budget_ != nullptr) budget_->WithHold(id_, [bytesIn](Hold& hold) { hold.bytesIn = bytesIn; });
}

void BodyBudget::Grant::Complete() {
    if (budget_ == nullptr) return;
    BodyBudget* budget = budget_;
    budget->WithHold(id_, [budget](Hold& hold) {
        if (hold.underWay && !hold.takenOver) --budget->bodiesUnderWay_;
        hold.underWay = false;
    });
}

bool BodyBudget::Grant::TakenOver() const {
    bool taken = false;
    if (budget_ != nullptr) budget_->WithHold(id_, [&taken](Hold& hold) { taken = hold.takenOver; });
    return taken;
}

template <typename F>
void BodyBudget::WithHold(uint64_t id, F&& f) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = holds_.find(id);
    if (it != holds_.end()) f(it->second);
}

BodyBudget& BodyBudget::Process() {
    // threads may outlive main
    static BodyBudget* const budget = new BodyBudget(kProcessBytes, kProcessPeerShareBytes, kProcessMaxBodies);
    return *budget;
}

uint64_t BodyBudget::HeldByLocked(PeerAddress peer) const {
    const auto held = heldByPeer_.find(peer);
    return held == heldByPeer_.end() ? 0 : held->second;
}

bool BodyBudget::FitsLocked(uint64_t bytes, PeerAddress peer, bool body) const {
    const uint64_t committed = inUse_ + reservedBytes_;
    return committed <= capacity_ && bytes <= capacity_ - committed && bytes <= peerShare_ - HeldByLocked(peer) &&
           (!body || maxBodies_ == 0 || bodiesUnderWay_ + reservedBodies_ < maxBodies_);
}

uint64_t BodyBudget::AddLocked(Hold hold) {
    inUse_ += hold.bytes;
    if (hold.bytes > 0) heldByPeer_[hold.peer] += hold.bytes;
    if (hold.underWay) ++bodiesUnderWay_;
    const uint64_t id = nextId_++;
    holds_.emplace(id, std::move(hold));
    return id;
}

bool BodyBudget::TryCharge(uint64_t bytes, Grant& grant, PeerAddress peer) {
    grant.Reset();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!FitsLocked(bytes, peer, false)) return false;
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
    hold.graceMs = claim.graceMs;
    hold.takenOverHook = claim.takenOver;

    std::unique_lock<std::mutex> lock(mutex_);
    if (FitsLocked(bytes, claim.peer, true)) {
        grant = Grant(this, AddLocked(std::move(hold)));
        return true;
    }
    // Past its own share nothing is taken over for it, nor for a peer that was taken over lately.
    if (bytes > peerShare_ - HeldByLocked(claim.peer) || takenOverPeers_.IsSlow(claim.peer, claim.nowMs)) {
        return false;
    }

    struct Candidate {
        long double bytesPerMs;
        int64_t chargedAtMs;
        uint64_t id;
    };
    std::vector<Candidate> candidates;
    for (const auto& [id, other] : holds_) {
        const int64_t heldMs = claim.nowMs - other.chargedAtMs;
        if (!other.underWay || other.takenOver || other.peer == claim.peer || heldMs <= other.graceMs) continue;
        candidates.push_back({static_cast<long double>(other.bytesIn) / static_cast<long double>(heldMs),
                              other.chargedAtMs, id});
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.bytesPerMs != b.bytesPerMs ? a.bytesPerMs < b.bytesPerMs : a.chargedAtMs < b.chargedAtMs;
    });
    const uint64_t committed = inUse_ + reservedBytes_ + bytes;
    const uint64_t bytesNeeded = committed > capacity_ ? committed - capacity_ : 0;
    const std::size_t bodies = bodiesUnderWay_ + reservedBodies_ + 1;
    const std::size_t bodiesNeeded = maxBodies_ != 0 && bodies > maxBodies_ ? bodies - maxBodies_ : 0;
    uint64_t bytesFreed = 0;
    std::size_t chosen = 0;
    while (chosen < candidates.size() && (bytesFreed < bytesNeeded || chosen < bodiesNeeded)) {
        bytesFreed += holds_.at(candidates[chosen].id).bytes;
        ++chosen;
    }
    if (bytesFreed < bytesNeeded || chosen < bodiesNeeded) return false;

    std::vector<std::function<void()>> hooks;
    for (std::size_t i = 0; i < chosen; ++i) {
        Hold& victim = holds_.at(candidates[i].id);
        victim.takenOver = true;
        --bodiesUnderWay_;
        takenOverPeers_.MarkSlow(victim.peer, claim.nowMs, kTakenOverBarMs);
        if (victim.takenOverHook) hooks.push_back(victim.takenOverHook);
    }
    reservedBytes_ += bytes;
    ++reservedBodies_;
    lock.unlock();
    for (const auto& hook : hooks) hook();
    lock.lock();
    given_.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return inUse_ + reservedBytes_ <= capacity_; });
    reservedBytes_ -= bytes;
    --reservedBodies_;
    if (!FitsLocked(bytes, claim.peer, true)) return false;
    grant = Grant(this, AddLocked(std::move(hold)));
    return true;
}

uint64_t BodyBudget::AvailableTo(PeerAddress peer) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t committed = inUse_ + reservedBytes_;
    return committed >= capacity_ ? 0 : std::min(capacity_ - committed, peerShare_ - HeldByLocked(peer));
}

uint64_t BodyBudget::HeldBy(PeerAddress peer) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return HeldByLocked(peer);
}

uint64_t BodyBudget::InUse() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inUse_;
}

std::size_t BodyBudget::BodiesUnderWay() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bodiesUnderWay_;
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
        if (hold.underWay && !hold.takenOver) --bodiesUnderWay_;
        holds_.erase(it);
    }
    given_.notify_all();
    if (bytes >= platform::kFreeMemoryWorthReturningBytes) platform::ReturnFreeMemoryToSystem();
}

}  // namespace zorv::aldrith::networking
