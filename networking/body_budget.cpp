#include "networking/body_budget.h"

#include <malloc.h>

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
        other.budget_ = nullptr;
    }
    return *this;
}

void BodyBudget::Grant::Reset() {
    if (budget_ == nullptr) return;
    BodyBudget* budget = budget_;
    budget_ = nullptr;
    budget->Give(bytes_);
}

BodyBudget& BodyBudget::Process() {
    static BodyBudget* const budget = new BodyBudget(kProcessBytes);  // threads may outlive main
    return *budget;
}

bool BodyBudget::TryCharge(uint64_t bytes, Grant& grant) {
    grant.Reset();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (bytes > capacity_ - inUse_) return false;
        inUse_ += bytes;
    }
    grant = Grant(this, bytes);
    return true;
}

uint64_t BodyBudget::InUse() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inUse_;
}

void BodyBudget::Give(uint64_t bytes) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        inUse_ -= bytes;
    }
    if (bytes >= kTrimAfterBytes) TrimAllocator();
}

}  // namespace zorv::aldrith::networking
