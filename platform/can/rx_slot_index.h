#pragma once

// The receive slots of the network state manager, found by (bus, ID) without a lock. Every cached
// status read looks its slot up here, from as many threads as there are callers, so readers share
// nothing they write: an open-addressed table of atomic pointers that writers fill and grow under
// their own lock. A grown table replaces the old one, which stays alive (a reader may still be on
// it); each table is twice the size of the one before, so all of them together take less than twice
// the last. Slots are never removed.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zorv::aldrith::platform::can {

// Slot: any type with `const std::string bus` and `const uint32_t arbId`.
template <typename Slot>
class RxSlotIndex {
public:
    RxSlotIndex() { Publish(kInitialCells); }
    RxSlotIndex(const RxSlotIndex&) = delete;
    RxSlotIndex& operator=(const RxSlotIndex&) = delete;

    // The slot of (bus, arbId), or nullptr. Takes no lock; any thread.
    Slot* Find(const std::string& bus, uint32_t arbId) const {
        const Table* table = current_.load(std::memory_order_acquire);
        for (size_t i = Hash(bus, arbId) & table->mask;; i = (i + 1) & table->mask) {
            Slot* slot = table->cells[i].load(std::memory_order_acquire);
            if (slot == nullptr) return nullptr;
            if (slot->arbId == arbId && slot->bus == bus) return slot;
        }
    }

    // The slot of (bus, arbId), made when there is none. Callers serialise writers with a lock of
    // their own; readers may run at the same time.
    Slot& FindOrAdd(const std::string& bus, uint32_t arbId) {
        if (Slot* found = Find(bus, arbId)) return *found;
        if ((owned_.size() + 1) * 2 > Current().mask + 1) Publish((Current().mask + 1) * 2);
        owned_.push_back(std::make_unique<Slot>(bus, arbId));
        Place(Current(), owned_.back().get());
        return *owned_.back();
    }

    // Every slot, in the order they were made. Writers' lock held.
    template <typename Visit>
    void ForEach(Visit visit) {
        for (const auto& slot : owned_) visit(*slot);
    }

private:
    static constexpr size_t kInitialCells = 256;

    struct Table {
        explicit Table(size_t cells) : mask(cells - 1), cells(new std::atomic<Slot*>[cells]) {
            for (size_t i = 0; i < cells; ++i) this->cells[i].store(nullptr, std::memory_order_relaxed);
        }
        const size_t mask;
        const std::unique_ptr<std::atomic<Slot*>[]> cells;
    };

    // Fibonacci hashing: 2^64 divided by the golden ratio spreads consecutive IDs over the cells.
    static constexpr uint64_t kFibonacciHashMultiplier = 0x9E3779B97F4A7C15ull;

    static size_t Hash(const std::string& bus, uint32_t arbId) {
        // The device number sits in the low bits and the frame kind above it: mix both into the index.
        uint64_t h = uint64_t{arbId} * kFibonacciHashMultiplier;
        if (!bus.empty()) h ^= std::hash<std::string>{}(bus);
        return static_cast<size_t>(h ^ (h >> 29));
    }

    Table& Current() { return *tables_.back(); }

    static void Place(Table& table, Slot* slot) {
        size_t i = Hash(slot->bus, slot->arbId) & table.mask;
        while (table.cells[i].load(std::memory_order_relaxed) != nullptr) i = (i + 1) & table.mask;
        table.cells[i].store(slot, std::memory_order_release);
    }

    // A table of `cells` cells (a power of two) holding every slot, made current.
    void Publish(size_t cells) {
        auto table = std::make_unique<Table>(cells);
        for (const auto& slot : owned_) Place(*table, slot.get());
        current_.store(table.get(), std::memory_order_release);
        tables_.push_back(std::move(table));
    }

    std::atomic<const Table*> current_{nullptr};
    // Writers only.
    std::vector<std::unique_ptr<Table>> tables_;
    std::vector<std::unique_ptr<Slot>> owned_;
};

}  // namespace zorv::aldrith::platform::can
