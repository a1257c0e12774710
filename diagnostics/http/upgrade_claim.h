#pragma once

#include <atomic>
#include <utility>

namespace zorv::aldrith::diagnostics {

// One firmware upgrade at a time, from the moment a request asks for it until that request ends. The
// backend reports an upgrade in progress only once it has begun flashing; a request that has asked
// but still waits for its turn, or is starting, holds this claim meanwhile, so that a second upgrade
// is refused at once rather than flashing after the first.
class UpgradeClaim {
public:
    // The claim while it lives; empty (false) when another request holds it.
    class Held {
    public:
        Held() = default;
        Held(Held&& other) noexcept : claim_(std::exchange(other.claim_, nullptr)) {}
        Held& operator=(Held&& other) noexcept {
            if (this != &other) {
                Release();
                claim_ = std::exchange(other.claim_, nullptr);
            }
            return *this;
        }
        ~Held() { Release(); }
        explicit operator bool() const { return claim_ != nullptr; }

    private:
        friend class UpgradeClaim;
        explicit Held(UpgradeClaim* claim) : claim_(claim) {}
        void Release() {
            if (claim_ != nullptr) claim_->taken_.store(false);
            claim_ = nullptr;
        }
        UpgradeClaim* claim_ = nullptr;
    };

    Held TryTake() {
        bool expected = false;
        return taken_.compare_exchange_strong(expected, true) ? Held(this) : Held();
    }

private:
    std::atomic<bool> taken_{false};
};

}  // namespace zorv::aldrith::diagnostics
