#pragma once

// The self-test's status collector: listens to one device's status frames on the diagnostic rings
// for a few rounds and keeps the latest copy of each frame its class expects.

#include <cstdint>
#include <span>

#include "diagnostics/selftest/device_list_self_test_classes.h"
#include "diagnostics/selftest/status_snapshot.h"
#include "diagnostics/transport/diag_can_rings.h"

namespace zorv::aldrith::diagnostics {

inline constexpr int kSelfTestRounds = 10;

// Fills slots[k] (one per row.apiParts entry, cleared first) from the frames of the device with
// ID word idWord: up to ten rounds, each a poll wait, one stream read and frames taken off the
// receive ring until it is empty, the budget is spent or the completion set has all been seen. The
// caller has opened the row's stream. Returns the rounds run.
int CollectStatusFrames(DiagCanRings& rings, const SelfTestClassRow& row, uint32_t idWord, bool integratedSensor,
                        std::span<StatusFrameSlot> slots);

}  // namespace zorv::aldrith::diagnostics
