#include "networking/body_budget.h"

#include <malloc.h>

#include <algorithm>

namespace zorv::aldrith::networking {
namespace {

// Freeing a body this large also hands the allocator's free memory back to the system: otherwise
// the allocator keeps blocks of this size for reuse, and a burst of large bodies would leave the
// process tens of megabytes bigger for good.
constexpr uint64_t kTrimAfterBytes = 1024 * 1024;

// One trim at a time: the C library sets its allocator up on first use, and two threads whose first
// call is a trim (as under a sanitizer, whose own allocator serves every block) race in that set-up.
void TrimAllocator() {
    static std::mutex* const trimMutex = new std::mutex;  // threads may outlive main
    std::lock_guard<std::mutex> lock(*trimMutex);
    ::malloc_trim(0);
}

}  // namespace

BodyBudget::Grant& BodyBudget::Grant::operator=(Grant&& other) noexcept {
    if (this != &other) {
        Reset();
        budget_ = other.budget_;
        bytes_ = other.bytes_;
        peer_ = other.peer_;
        other.budget_ = nullptr;
    }
    return *this;
}

void BodyBudget::Grant::Reset() {
    if (budget_ == nullptr) return;
    BodyBudget* budget = budget_;
    budget_ = nullptr;
    budget->Give(bytes_, peer_);
}

BodyBudget& BodyBudget::Process() {
    static BodyBudget* const budget = new BodyBudget(kProcessBytes, kProcessPeerShareBytes);  // threads may outlive main
    return *budget;
}

bool BodyBudget::TryCharge(uint64_t bytes, Grant& grant, PeerAddress peer) {
    grant.Reset();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto held = heldByPeer_.find(peer);
        const uint64_t heldByPeer = held == heldByPeer_.end() ? 0 : held->second;
        if (bytes > capacity_ - inUse_ || bytes > peerShare_ - heldByPeer) return false;
        inUse_ += bytes;
        if (bytes > 0) heldByPeer_[peer] = heldByPeer + bytes;
    }
    grant = Grant(this, bytes, peer);
    return true;
}

uint64_t BodyBudget::AvailableTo(PeerAddress peer) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto held = heldByPeer_.find(peer);
    return std::min(capacity_ - inUse_, peerShare_ - (held == heldByPeer_.end() ? 0 : held->second));
}

uint64_t BodyBudget::HeldBy(PeerAddress peer) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto held = heldByPeer_.find(peer);
    return held == heldByPeer_.end() ? 0 : held->second;
}

uint64_t BodyBudget::InUse() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inUse_;
}

void BodyBudget::Give(uint64_t bytes, PeerAddress peer) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        inUse_ -= bytes;
        const auto held = heldByPeer_.find(peer);
        if (held != heldByPeer_.end() && (held->second -= bytes) == 0) heldByPeer_.erase(held);
    }
    if (bytes >= kTrimAfterBytes) TrimAllocator();
}

}  // namespace zorv::aldrith::networking
