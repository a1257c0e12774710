#pragma once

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
// connection that draws on it. A body is charged as its bytes arrive, before they are stored: what
// it announces costs nothing until it is sent, so announcements cannot fill memory, and a body that
// stalls holds only what it sent.
//
// When a body's next bytes do not fit, the body furthest behind its pace gives way (in the one order
// the server has connections give way in, see GiveWayOrder), and that may be the body asking: it is
// refused and its connection closed, and the body that asked waits for its memory, so memory never
// exceeds the budget. Of bodies far enough ahead, the one started first gives way: an upload that
// moves at the speed of a network is in long before a body an attacker keeps on pace for long gives
// way to it. Past its address's share, a body's own address's body furthest behind gives way in the
// same way, so that one address never holds the whole budget.
class BodyBudget {
public:
    static constexpr uint64_t kProcessBytes = 32 * 1024 * 1024;
    // The largest file a request carries (a firmware or configuration file's size) ...
    static constexpr uint64_t kLargestFileBytes = 8 * 1024 * 1024;
    // ... and the largest body: that file with its multipart framing.
    static constexpr uint64_t kLargestBodyBytes = kLargestFileBytes + 64 * 1024;
    // An address's share of the process's budget: what leaves room for one largest body from elsewhere.
    static constexpr uint64_t kProcessPeerShareBytes = kProcessBytes - kLargestBodyBytes;
    // How long a body waits for the memory of the bodies that gave way to it.
    static constexpr int64_t kGiveWayWaitMs = 2'000;

    // A body under way, as it tells the budget about itself.
    struct Body {
        PeerAddress peer = 0;
        int64_t startMs = 0;  // steady-clock time of its header block's end
        Pace pace;            // the pace its bytes must keep
        // Asks the body's connection to give way when the body gives way to another. Called from
        // another thread, with no lock of the budget held.
        std::function<void()> givesWay;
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
        // For a body: charges it up to bytesIn bytes at nowMs, making room as above, waiting up to
        // waitMs for it. False when it is the body that gives way, or has given way to another: its
        // charge then ends with its connection.
        bool Grow(uint64_t bytesIn, int64_t nowMs, int64_t waitMs = kGiveWayWaitMs);
        // All its bytes are in: it no longer competes, and keeps its charge until it is reset.
        void Complete();

    private:
        friend class BodyBudget;
        Grant(BodyBudget* budget, uint64_t id) : budget_(budget), id_(id) {}
        BodyBudget* budget_ = nullptr;
        uint64_t id_ = 0;
    };

    // peerShareBytes: the most one address holds at once (0: the whole capacity).
    explicit BodyBudget(uint64_t capacityBytes, uint64_t peerShareBytes = 0)
        : capacity_(capacityBytes), peerShare_(peerShareBytes == 0 ? capacityBytes : peerShareBytes) {}
    BodyBudget(const BodyBudget&) = delete;
    BodyBudget& operator=(const BodyBudget&) = delete;

    // The budget every server of the process draws on unless it is given its own.
    static BodyBudget& Process();

    // Charges memory that is complete (a parsed document) to peer when it fits; no one gives way.
    // A budget must outlive its grants.
    bool TryCharge(uint64_t bytes, Grant& grant, PeerAddress peer = 0);
    // Starts a body, with nothing charged yet: see Grant::Grow.
    void StartBody(const Body& body, Grant& grant);

    uint64_t InUse() const;
    // What peer could be charged now without anyone giving way.
    uint64_t AvailableTo(PeerAddress peer) const;

private:
    struct Hold {
        PeerAddress peer = 0;
        uint64_t bytes = 0;
        bool underWay = false;  // a body still arriving
        bool gaveWay = false;   // ended for another body: its bytes come back with its connection
        int64_t startMs = 0;
        Pace pace;
        std::function<void()> givesWay;
    };
    using Holds = std::map<uint64_t, Hold>;

    bool Grow(uint64_t id, uint64_t bytesIn, int64_t nowMs, int64_t waitMs);
    // Adds to `chosen` the bodies under way that give way, furthest behind first, until they hold
    // `bytes` for the body `id` (which has askingBytes in), of its own address only when
    // `ownAddress`. False, adding none, when `id` itself comes first or those that may give way do
    // not hold enough.
    bool ChooseLocked(uint64_t id, uint64_t askingBytes, uint64_t bytes, bool ownAddress, int64_t nowMs,
                      std::vector<Holds::iterator>& chosen);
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
    std::map<PeerAddress, uint64_t> heldByPeer_;  // only addresses holding something
    Holds holds_;
    uint64_t nextId_ = 1;
};

}  // namespace zorv::aldrith::networking
