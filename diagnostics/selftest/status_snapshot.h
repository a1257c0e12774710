#pragma once

// Status snapshots: the latest copy of each status frame a device sent while the self-test listened,
// turned into what the report formatters read. A frame that the device may send scrambled is
// undone with the device layer's routine and the key material of the device's kind, its scheme
// read from the selector bits at the position the device layer's frame table gives for it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "protocol/status_frame_scrambling.h"

namespace zorv::aldrith::diagnostics {

// One expected status frame: its API part (manufacturer bits included, device type and number
// not), the bytes of the latest copy received and how many copies came.
struct StatusFrameSlot {
    uint32_t apiPart = 0;
    std::array<uint8_t, 8> data{};
    uint32_t count = 0;

    bool Seen() const { return count > 0; }
};

// Whose frame table and key material a snapshot is read with.
enum class SnapshotFamily : uint8_t {
    kPlain,            // frames that are never scrambled (power panel, pneumatics, LED controller)
    kMotorController,  // the three motor-controller models
    kImu,              // both IMU models, on the bus or behind a motor controller
    kEncoder,
    kIoBoard,
};

// Where byte 7 of the frame with this API part keeps its selector in `family`; none for a frame
// that is never scrambled (or not in the family's table). The motor controller's closed-loop
// frames answer for their compact layout only: see UnpackStatusSnapshot.
std::optional<protocol::ScrambleSelectorBits> SnapshotSelector(SnapshotFamily family, uint32_t apiPart);

// Descrambles every seen slot in place and points out[k] at slot k's bytes, or leaves it null for a
// slot never seen. out must hold as many pointers as there are slots. The motor controller's
// closed-loop frames are descrambled only when the seen PID-1 sensor frame marks their compact
// layout: the wide layout fills byte 7 with data, which must not be taken for a selector.
void UnpackStatusSnapshot(SnapshotFamily family, int deviceNumber, std::span<StatusFrameSlot> slots,
                          std::span<const uint8_t*> out);

}  // namespace zorv::aldrith::diagnostics
