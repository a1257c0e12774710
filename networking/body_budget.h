#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "networking/peer_address.h"
#include "networking/peer_history.h"

namespace zorv::aldrith::networking {

// Memory that request bodies (and what handlers build from them) may hold at once, shared by every
// connection that draws on it. A body is charged in full when its header block announces it, before
// a byte of it is stored, so a flood of large announcements cannot fill memory; and bodies under way
// hold at most a fixed number of a server's slots, so uploads never hold them all.
//
// No one is kept out by bodies that crawl: a peer holds at most its share of the budget, and a body
// that does not fit takes over the charges of bodies under way from other peers, those that have
// held their charge longest for what they received (the lowest average rate), once past their grace:
// their connections are ended, and the new body waits until they have given their memory back, so
// memory never exceeds the budget. A peer whose body was taken over takes over no one's for a while
// (longer if it happens again): otherwise peers that keep many bodies going would take each other's
// over as soon as each is past its grace, and no body would ever be old enough to give way.
class BodyBudget {
public:
    static constexpr uint64_t kProcessBytes = 32 * 1024 * 1024;
    // The largest body a request may carry (a firmware or configuration file's size).
    static constexpr uint64_t kLargestBodyBytes = 8 * 1024 * 1024;
    // A peer's share of the process's budget: what leaves room for one largest body from elsewhere.
    static constexpr uint64_t kProcessPeerShareBytes = kProcessBytes - kLargestBodyBytes;
    // Bodies under way at once in the process: half of a server's 32 connection slots.
    static constexpr std::size_t kProcessMaxBodies = 16;
    // How long a body that takes charges over waits for their memory to come back.
    static constexpr int64_t kTakeoverWaitMs = 2'000;
    // How long a peer whose body was taken over first takes over no one's.
    static constexpr int64_t kTakenOverBarMs = 30'000;

    // What a body under way tells the budget about itself.
    struct Claim {
        PeerAddress peer = 0;
        int64_t nowMs = 0;    // steady-clock time of the announcement
        int64_t graceMs = 0;  // how long its charge cannot be taken over, whatever its pace
        // Ends the body's connection when its charge is taken over. Called from another thread, with
        // no lock of the budget held.
        std::function<void()> takenOver;
    };

    // A charge against a budget, given back when the grant ends (or is reset).
    class Grant {
    public:
        Grant() = default;
        ~Grant() { Reset(); }
        Grant(Grant&& other) noexcept : budget_(other.budget_), id_(other.id_) { other.budget_ = nullptr; }
        Grant& operator=(Grant&& other) noexcept;
        Grant(const Grant&) = delete;
        Grant& operator=(const Grant&) = delete;

        void Reset();
        uint64_t Bytes() const;
        // For a body: how many of its bytes are in, and that all are (its charge can no longer be
        // taken over).
        void Progress(uint64_t bytesIn);
        void Complete();
        bool TakenOver() const;

    private:
        friend class BodyBudget;
        Grant(BodyBudget* budget, uint64_t id) : budget_(budget), id_(id) {}
        BodyBudget* budget_ = nullptr;
        uint64_t id_ = 0;
    };

    // peerShareBytes: the most one peer holds at once (0: the whole capacity); maxBodies: bodies
    // under way at once (0: no limit).
    explicit BodyBudget(uint64_t capacityBytes, uint64_t peerShareBytes = 0, std::size_t maxBodies = 0)
        : capacity_(capacityBytes), peerShare_(peerShareBytes == 0 ? capacityBytes : peerShareBytes),
          maxBodies_(maxBodies) {}
    BodyBudget(const BodyBudget&) = delete;
    BodyBudget& operator=(const BodyBudget&) = delete;

    // The budget every server of the process draws on unless it is given its own.
    static BodyBudget& Process();

    // Charges memory that is complete (a parsed document) to peer when it fits; takes nothing over.
    // A budget must outlive its grants.
    bool TryCharge(uint64_t bytes, Grant& grant, PeerAddress peer = 0);
    // Charges a body under way. When it does not fit, takes over charges of slower bodies as above,
    // waiting up to waitMs for them; false, with nothing charged, when that cannot make room.
    bool ChargeBody(uint64_t bytes, Grant& grant, const Claim& claim, int64_t waitMs = kTakeoverWaitMs);

    uint64_t InUse() const;
    uint64_t HeldBy(PeerAddress peer) const;
    // What peer could be charged now without taking anything over.
    uint64_t AvailableTo(PeerAddress peer) const;
    // Bodies under way whose charge has not been taken over.
    std::size_t BodiesUnderWay() const;
    uint64_t Capacity() const { return capacity_; }
    uint64_t PeerShare() const { return peerShare_; }

private:
    struct Hold {
        PeerAddress peer = 0;
        uint64_t bytes = 0;
        bool underWay = false;   // a body still arriving
        bool takenOver = false;
        int64_t chargedAtMs = 0;
        int64_t graceMs = 0;
        uint64_t bytesIn = 0;
        std::function<void()> takenOverHook;
    };

    bool FitsLocked(uint64_t bytes, PeerAddress peer, bool body) const;
    uint64_t HeldByLocked(PeerAddress peer) const;
    uint64_t AddLocked(Hold hold);
    void Give(uint64_t id);
    template <typename F>
    void WithHold(uint64_t id, F&& f);

    const uint64_t capacity_;
    const uint64_t peerShare_;
    const std::size_t maxBodies_;
    mutable std::mutex mutex_;
    std::condition_variable given_;
    uint64_t inUse_ = 0;
    uint64_t reservedBytes_ = 0;      // room made for bodies waiting for what they took over
    std::size_t reservedBodies_ = 0;
    std::size_t bodiesUnderWay_ = 0;  // not taken over
    std::map<PeerAddress, uint64_t> heldByPeer_;  // only peers holding something
    std::map<uint64_t, Hold> holds_;
    uint64_t nextId_ = 1;
    PeerHistory takenOverPeers_;  // a bar marks a peer whose body was taken over
};

}  // namespace zorv::aldrith::networking
