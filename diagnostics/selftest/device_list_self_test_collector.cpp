/*
 * Gathers one device's status frames in rounds of sleeping, reading the stream and draining the
 * receive ring. Each frame is matched to a slot by its device number first and then by the rest of
 * its arbitration ID; a match overwrites the slot's data and raises its count, while other frames
 * are dropped. The slots are reset before the first round, so nothing carries over between calls.
 */
#include "diagnostics/selftest/device_list_self_test_collector.h"

#include <algorithm>

#include "diagnostics/transport/transport_sleep.h"
#include "protocol/arbitration_id.h"

namespace zorv::aldrith::diagnostics {
namespace {

namespace arbid = protocol::arbid;

// Bit k of completion asks for slot k: 0b101 waits for slots 0 and 2 and ignores slot 1. A
// completion of 0 is met at once.
bool AllSeen(std::span<const StatusFrameSlot> slots, uint32_t completion) {
    for (size_t k = 0; k < slots.size(); ++k) {
        if ((completion >> k & 1u) != 0 && !slots[k].Seen()) return false;
    }
    return true;
}

// The slot a frame of the device belongs to, or null.
StatusFrameSlot* SlotOf(std::span<StatusFrameSlot> slots, uint32_t arbId, uint32_t idWord) {
    if (arbid::DeviceNumber(arbId) != arbid::DeviceNumber(idWord)) return nullptr;
    const uint32_t family = idWord & arbid::kAboveApiMask;
    for (StatusFrameSlot& slot : slots) {
        // The frame's device number is zeroed because the left side carries none; it was already
        // compared above.
        if ((family | slot.apiPart) == arbid::WithDeviceNumber(arbId, 0)) return &slot;
    }
    return nullptr;
}

}  // namespace

int CollectStatusFrames(DiagCanRings& rings, const SelfTestClassRow& row, uint32_t idWord, bool integratedSensor,
                        std::span<StatusFrameSlot> slots) {
    const size_t used = std::min(slots.size(), row.apiParts.size());
    slots = slots.first(used);
    for (size_t k = 0; k < used; ++k) slots[k] = StatusFrameSlot{row.apiParts[k], {}, 0};
    const uint32_t completion = integratedSensor ? row.integratedCompletion : row.completion;
    const bool totalBudget = row.budgetScope == FrameBudgetScope::kTotal;

    uint32_t budget = row.frameBudget;
    int rounds = 0;
    while (rounds < kSelfTestRounds) {
        ++rounds;
        if (!totalBudget) budget = row.frameBudget;
        TransportSleep(row.pollWait);
        rings.ReadStream();
        DiagRxRing& rx = rings.Rx();
        while (rx.Count() > 0 && budget > 0 && !AllSeen(slots, completion)) {
            const DiagRxSlot& frame = rx.Oldest();
            if (StatusFrameSlot* slot = SlotOf(slots, frame.arbId, idWord)) {
                slot->data = frame.data;
                ++slot->count;
            }
            // frame refers into the ring, so its data has to be copied before this Pop.
            rx.Pop();
            // Frames that matched no slot use up budget too.
            --budget;
        }
        if (AllSeen(slots, completion)) break;
        if (totalBudget && budget == 0) break;
    }
    return rounds;
}

}  // namespace zorv::aldrith::diagnostics
