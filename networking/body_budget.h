#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "networking/peer_address.h"

namespace zorv::aldrith::networking {

// Memory that request bodies may hold at once, shared by every connection that draws on it. A body
// is charged in full when its header block announces it, before a byte of it is stored, so a
// flood of large announcements is refused instead of filling memory. No one peer holds more than
// its share of the budget, so that one address announcing large bodies (and sending them slowly)
// cannot keep every other peer's upload out.
class BodyBudget {
public:
    static constexpr uint64_t kProcessBytes = 32 * 1024 * 1024;
    // The largest body a request may carry (a firmware or configuration file's size).
    static constexpr uint64_t kLargestBodyBytes = 8 * 1024 * 1024;
    // A peer's share of the process's budget: what leaves room for one largest body from elsewhere.
    static constexpr uint64_t kProcessPeerShareBytes = kProcessBytes - kLargestBodyBytes;

    // A charge against a budget, given back when the grant ends (or is reset).
    class Grant {
    public:
        Grant() = default;
        ~Grant() { Reset(); }
        Grant(Grant&& other) noexcept : budget_(other.budget_), bytes_(other.bytes_), peer_(other.peer_) {
            other.budget_ = nullptr;
        }
        Grant& operator=(Grant&& other) noexcept;
        Grant(const Grant&) = delete;
        Grant& operator=(const Grant&) = delete;

        void Reset();
        uint64_t Bytes() const { return budget_ ? bytes_ : 0; }

    private:
        friend class BodyBudget;
        Grant(BodyBudget* budget, uint64_t bytes, PeerAddress peer) : budget_(budget), bytes_(bytes), peer_(peer) {}
        BodyBudget* budget_ = nullptr;
        uint64_t bytes_ = 0;
        PeerAddress peer_ = 0;
    };

    // peerShareBytes: the most one peer holds at once (0: the whole capacity).
    explicit BodyBudget(uint64_t capacityBytes, uint64_t peerShareBytes = 0)
        : capacity_(capacityBytes), peerShare_(peerShareBytes == 0 ? capacityBytes : peerShareBytes) {}
    BodyBudget(const BodyBudget&) = delete;
    BodyBudget& operator=(const BodyBudget&) = delete;

    // The budget every server of the process draws on unless it is given its own.
    static BodyBudget& Process();

    // Charges bytes to peer when they fit in what is left and in what is left of the peer's share;
    // otherwise charges nothing and returns false. A budget must outlive its grants.
    bool TryCharge(uint64_t bytes, Grant& grant, PeerAddress peer = 0);
    uint64_t InUse() const;
    uint64_t HeldBy(PeerAddress peer) const;
    // What peer could be charged now.
    uint64_t AvailableTo(PeerAddress peer) const;
    uint64_t Capacity() const { return capacity_; }
    uint64_t PeerShare() const { return peerShare_; }

private:
    void Give(uint64_t bytes, PeerAddress peer);

    const uint64_t capacity_;
    const uint64_t peerShare_;
    mutable std::mutex mutex_;
    uint64_t inUse_ = 0;
    std::map<PeerAddress, uint64_t> heldByPeer_;  // only peers holding something
};

}  // namespace zorv::aldrith::networking
