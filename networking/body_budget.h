#pragma once

#include <cstdint>
#include <mutex>

namespace zorv::aldrith::networking {

// Memory that request bodies may hold at once, shared by every connection that draws on it. A body
// is charged in full when its header block announces it, before a byte of it is stored, so a
// flood of large announcements is refused instead of filling memory.
class BodyBudget {
public:
    static constexpr uint64_t kProcessBytes = 32 * 1024 * 1024;

    // A charge against a budget, given back when the grant ends (or is reset).
    class Grant {
    public:
        Grant() = default;
        ~Grant() { Reset(); }
        Grant(Grant&& other) noexcept : budget_(other.budget_), bytes_(other.bytes_) { other.budget_ = nullptr; }
        Grant& operator=(Grant&& other) noexcept;
        Grant(const Grant&) = delete;
        Grant& operator=(const Grant&) = delete;

        void Reset();
        uint64_t Bytes() const { return budget_ ? bytes_ : 0; }

    private:
        friend class BodyBudget;
        Grant(BodyBudget* budget, uint64_t bytes) : budget_(budget), bytes_(bytes) {}
        BodyBudget* budget_ = nullptr;
        uint64_t bytes_ = 0;
    };

    explicit BodyBudget(uint64_t capacityBytes) : capacity_(capacityBytes) {}
    BodyBudget(const BodyBudget&) = delete;
    BodyBudget& operator=(const BodyBudget&) = delete;

    // The budget every server of the process draws on unless it is given its own.
    static BodyBudget& Process();

    // Charges bytes when they fit in what is left; otherwise charges nothing and returns false.
    // A budget must outlive its grants.
    bool TryCharge(uint64_t bytes, Grant& grant);
    uint64_t InUse() const;
    uint64_t Capacity() const { return capacity_; }

private:
    void Give(uint64_t bytes);

    const uint64_t capacity_;
    mutable std::mutex mutex_;
    uint64_t inUse_ = 0;
};

}  // namespace zorv::aldrith::networking
