/*
 * Turns the raw status frames collected from a device into bytes the report formatters can read,
 * descrambling them in place. Each frame's API part is looked up in the frame table of the
 * device's family, which gives the position of the selector bits; those bits and the family's key
 * kind then drive the descrambling routine. Motor controllers need two passes, because a flag
 * inside one scrambled frame decides whether the closed-loop frames may be descrambled at all.
 * Nothing is stored here between calls: all state lives in the caller's slots.
 */
#include "diagnostics/selftest/status_snapshot.h"

#include <span>

#include "protocol/arbitration_id.h"
#include "protocol/frame_row.h"
#include "protocol/gantrel_frames.h"
#include "protocol/mot_controller_frames.h"
#include "protocol/tirrel_imu_frames.h"
#include "protocol/vortisk_frames.h"

namespace zorv::aldrith::diagnostics {
namespace {

using protocol::FrameRow;
using protocol::ScrambleKeyKind;
using protocol::ScrambleSelectorBits;
namespace mc = protocol::mot_controller;

// The tables name API parts with or without the manufacturer bits; the bits below them decide.
constexpr uint32_t kApiPartBits = ~protocol::arbid::kAboveApiMask;

// The second IMU model's supply-voltage frame: the device layer has no getter for it, so it is not
// in the IMU's table, but the device scrambles it like its other sensor frames.
constexpr uint32_t kImuSupplyVoltageApi = protocol::tirrel_imu::api::kSupplyVoltage;

// A family without a table yields an empty span, so the search in SnapshotSelector finds no row
// and the frame is left as it came.
std::span<const FrameRow> TableOf(SnapshotFamily family) {
    switch (family) {
        case SnapshotFamily::kMotorController:
            return mc::kBrushlessStatusFrames;
        case SnapshotFamily::kImu:
            return protocol::tirrel_imu::kStatusFrames;
        case SnapshotFamily::kEncoder:
            return protocol::vortisk::kStatusFrames;
        case SnapshotFamily::kIoBoard:
            return protocol::gantrel::kFrames;
        case SnapshotFamily::kPlain:
            break;
    }
    return {};
}

std::optional<ScrambleKeyKind> KeyKindOf(SnapshotFamily family) {
    switch (family) {
        case SnapshotFamily::kMotorController:
            return ScrambleKeyKind::kMotController;
        case SnapshotFamily::kImu:
            return ScrambleKeyKind::kImu;
        case SnapshotFamily::kEncoder:
            return ScrambleKeyKind::kEncoder;
        case SnapshotFamily::kIoBoard:
            return ScrambleKeyKind::kIoBoard;
        case SnapshotFamily::kPlain:
            break;
    }
    return std::nullopt;
}

bool IsClosedLoopFrame(uint32_t apiPart) {
    const uint32_t part = apiPart & kApiPartBits;
    return part == (mc::api::kStatusPidLoop0 & kApiPartBits) || part == (mc::api::kStatusPidLoop1 & kApiPartBits);
}

// Needs both a key kind and a selector position; when either is missing, as for kPlain or an API
// part that no row lists, the bytes stay as received.
void Descramble(StatusFrameSlot& slot, SnapshotFamily family, int deviceNumber) {
    const std::optional<ScrambleKeyKind> key = KeyKindOf(family);
    const std::optional<ScrambleSelectorBits> selector = SnapshotSelector(family, slot.apiPart);
    if (key && selector) protocol::DescrambleStatusFrame(slot.data.data(), *selector, *key, deviceNumber);
}

// The PID-1 sensor frame says which layout the closed-loop frames have; it is itself descrambled
// by then.
bool ClosedLoopFramesCompact(std::span<const StatusFrameSlot> slots) {
    // The slots can come in any order, so the frame is searched for. If it was never seen the
    // answer is false and the closed-loop frames keep their received bytes, since their layout is
    // unknown.
    for (const StatusFrameSlot& slot : slots) {
        if (slot.Seen() && (slot.apiPart & kApiPartBits) == (mc::api::kStatusFeedback1 & kApiPartBits)) {
            return protocol::ReadFlag(slot.data.data(), mc::sensor1::kCompactClosedLoopLayout);
        }
    }
    return false;
}

}  // namespace

std::optional<ScrambleSelectorBits> SnapshotSelector(SnapshotFamily family, uint32_t apiPart) {
    const uint32_t part = apiPart & kApiPartBits;
    // Must come before the table search, which would find no row for this frame and report it as
    // never scrambled.
    if (family == SnapshotFamily::kImu && part == (kImuSupplyVoltageApi & kApiPartBits)) {
        return protocol::tirrel_imu::kSelectorBits;
    }
    for (const FrameRow& row : TableOf(family)) {
        if ((row.apiPart & kApiPartBits) == part) return row.selector;
    }
    return std::nullopt;
}

void UnpackStatusSnapshot(SnapshotFamily family, int deviceNumber, std::span<StatusFrameSlot> slots,
                          std::span<const uint8_t*> out) {
    const bool motorController = family == SnapshotFamily::kMotorController;
    for (size_t k = 0; k < slots.size() && k < out.size(); ++k) {
        out[k] = nullptr;
        if (!slots[k].Seen()) continue;
        // Closed-loop frames are held back in this pass, but out[k] is still set for them. It
        // points into the slot itself, so the second pass changes the bytes behind a pointer
        // already handed out. The pointers hold only as long as the caller's slots do.
        if (!(motorController && IsClosedLoopFrame(slots[k].apiPart))) Descramble(slots[k], family, deviceNumber);
        out[k] = slots[k].data.data();
    }
    // Has to follow the first loop: the layout flag is read from the sensor frame's data, which
    // means nothing until that frame is descrambled.
    if (!motorController || !ClosedLoopFramesCompact(slots)) return;
    for (StatusFrameSlot& slot : slots) {
        if (slot.Seen() && IsClosedLoopFrame(slot.apiPart)) Descramble(slot, family, deviceNumber);
    }
}

}  // namespace zorv::aldrith::diagnostics
