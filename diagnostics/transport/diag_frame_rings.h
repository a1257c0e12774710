#pragma once

#include <array>
#include <cstdint>

namespace zorv::aldrith::diagnostics {

// Fixed rings between the diagnostic transport and the bus: nothing is allocated per frame.

inline constexpr uint8_t kFrameFlag29Bit = 0x1;

// One received frame: the 8 data bytes as the stream delivered them (zero beyond the length).
struct DiagRxSlot {
    uint8_t length = 0;
    std::array<uint8_t, 8> data{};
    uint32_t arbId = 0;
    uint8_t flags = 0;
};

// One frame waiting to be sent.
struct DiagTxSlot {
    std::array<uint8_t, 8> data{};
    uint32_t arbId = 0;
    uint8_t length = 0;
    uint16_t flags = 0;
};

// A first-in first-out ring of N slots. Callers check Full before NextFree/Commit and Count before
// Oldest/Pop.
template <typename Slot, uint32_t N>
class DiagRing {
public:
    static constexpr uint32_t kCapacity = N;

    uint32_t Count() const { return count_; }
    bool Full() const { return count_ == N; }
    uint32_t FreeSlots() const { return N - count_; }
    void Reset() {
        count_ = 0;
        readIndex_ = 0;
        writeIndex_ = 0;
    }

    // The slot the next Commit appends; cleared for the writer.
    Slot& NextFree() {
        slots_[writeIndex_] = Slot{};
        return slots_[writeIndex_];
    }
    void Commit() {
        writeIndex_ = (writeIndex_ + 1) % N;
        ++count_;
        ++totalQueued_;
    }
    const Slot& Oldest() const { return slots_[readIndex_]; }
    void Pop() {
        readIndex_ = (readIndex_ + 1) % N;
        --count_;
    }
    // Every frame ever committed.
    uint64_t TotalQueued() const { return totalQueued_; }

private:
    std::array<Slot, N> slots_{};
    uint32_t count_ = 0;
    uint32_t readIndex_ = 0;
    uint32_t writeIndex_ = 0;
    uint64_t totalQueued_ = 0;
};

using DiagRxRing = DiagRing<DiagRxSlot, 64>;
using DiagTxRing = DiagRing<DiagTxSlot, 20>;

}  // namespace zorv::aldrith::diagnostics
