#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "networking/pace.h"
#include "networking/peer_address.h"

namespace zorv::aldrith::networking {

// Memory that request bodies (and what handlers build from them) may hold at once, shared by every
// connection that draws on it. A body is charged in full when its header block announces it, before
// a byte of it is stored, so a flood of large announcements cannot fill memory, and one address holds
// at most its share, which leaves room for a largest body from elsewhere.
//
// Bodies that crawl keep no one out: a body that does not fit takes over the charges of bodies under
// way from other addresses, those furthest behind their pace first (the one measure the server judges
// every connection by, see Pace): their connections are ended, and the new body waits until they have
// given their memory back, so memory never exceeds the budget. A body is spared for its grace, but
// not longer than it keeps the pace from its first byte (less a moment for its first bytes to come):
// an upload that moves at the speed of a network is spared until it is in, one that an attacker keeps
// barely moving is not spared for long, and an attacker that hangs up early gives its memory back
// early. A body that finds nothing to take over waits a while: for memory to come back, which is
// then kept for it, or for a body's grace to end.
class BodyBudget {
public:
    static constexpr uint64_t kProcessBytes = 32 * 1024 * 1024;
    // The largest file a request carries (a firmware or configuration file's size) ...
    static constexpr uint64_t kLargestFileBytes = 8 * 1024 * 1024;
    // ... and the largest body: that file with its multipart framing.
    static constexpr uint64_t kLargestBodyBytes = kLargestFileBytes + 64 * 1024;
    // An address's share of the process's budget: what leaves room for one largest body from elsewhere.
    static constexpr uint64_t kProcessPeerShareBytes = kProcessBytes - kLargestBodyBytes;
    // How long a body that does not fit waits for room: taken over, or given back.
    static constexpr int64_t kTakeoverWaitMs = 2'000;
    // What a body's first bytes may take to come, in which it is not yet judged by its pace.
    static constexpr int64_t kFirstBytesMs = 250;

    // What a body under way tells the budget about itself.
    struct Claim {
        PeerAddress peer = 0;
        int64_t nowMs = 0;  // steady-clock time of the announcement
        Pace pace;          // the pace its bytes must keep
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
        // For a body: how many of its bytes are in, and that all are (its charge can no longer be
        // taken over).
        void Progress(uint64_t bytesIn);
        void Complete();

    private:
        friend class BodyBudget;
        Grant(BodyBudget* budget, uint64_t id) : budget_(budget), id_(id) {}
        BodyBudget* budget_ = nullptr;
        uint64_t id_ = 0;
    };

    // When a body charged at chargedAtMs, with bytesIn bytes in, may be taken over.
    static int64_t SparedUntilMs(const Pace& pace, int64_t chargedAtMs, uint64_t bytesIn) {
        return chargedAtMs + std::min(pace.graceMs, kFirstBytesMs + pace.AllowanceMs(bytesIn));
    }

    // peerShareBytes: the most one address holds at once (0: the whole capacity).
    explicit BodyBudget(uint64_t capacityBytes, uint64_t peerShareBytes = 0)
        : capacity_(capacityBytes), peerShare_(peerShareBytes == 0 ? capacityBytes : peerShareBytes) {}
    BodyBudget(const BodyBudget&) = delete;
    BodyBudget& operator=(const BodyBudget&) = delete;

    // The budget every server of the process draws on unless it is given its own.
    static BodyBudget& Process();

    // Charges memory that is complete (a parsed document) to peer when it fits; takes nothing over.
    // A budget must outlive its grants.
    bool TryCharge(uint64_t bytes, Grant& grant, PeerAddress peer = 0);
    // Charges a body under way. When it does not fit, takes over charges of other addresses' bodies
    // as above, waiting up to waitMs for room; false, with nothing charged, when none was made.
    bool ChargeBody(uint64_t bytes, Grant& grant, const Claim& claim, int64_t waitMs = kTakeoverWaitMs);

    uint64_t InUse() const;
    // What peer could be charged now without taking anything over.
    uint64_t AvailableTo(PeerAddress peer) const;

private:
    struct Hold {
        PeerAddress peer = 0;
        uint64_t bytes = 0;
        bool underWay = false;  // a body still arriving, not taken over
        int64_t chargedAtMs = 0;
        Pace pace;
        uint64_t bytesIn = 0;
        std::function<void()> takenOverHook;
    };

    // Room kept for a body waiting for what it took over, counted against every other charge.
    struct Reservation {
        explicit Reservation(uint64_t& total) : total(total) {}
        ~Reservation() { Release(); }
        void Add(uint64_t more) {
            bytes += more;
            total += more;
        }
        void Release() {
            total -= bytes;
            bytes = 0;
        }
        uint64_t& total;
        uint64_t bytes = 0;
    };

    // What peer could be charged now, the room reserved for it included.
    uint64_t RoomLocked(PeerAddress peer, uint64_t reservedForIt = 0) const;
    // Takes over the bodies that may be, furthest behind first, until they will give back `needed`
    // bytes (or as many as may be now, when bodies spared for now make up the rest), and reserves
    // what they will give back; their connections' hooks, to be called without the lock.
    std::vector<std::function<void()>> TakeOverLocked(uint64_t needed, PeerAddress claimant, int64_t nowMs,
                                                      Reservation& reserved);
    uint64_t HeldByLocked(PeerAddress peer) const;
    uint64_t AddLocked(Hold hold);
    void Give(uint64_t id);
    template <typename F>
    void WithHold(uint64_t id, F&& f);

    const uint64_t capacity_;
    const uint64_t peerShare_;
    mutable std::mutex mutex_;
    std::condition_variable given_;
    uint64_t inUse_ = 0;
    uint64_t reservedBytes_ = 0;  // room kept for bodies waiting for what they took over
    std::map<PeerAddress, uint64_t> heldByPeer_;  // only addresses holding something
    std::map<uint64_t, Hold> holds_;
    uint64_t nextId_ = 1;
};

}  // namespace zorv::aldrith::networking
