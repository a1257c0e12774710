#pragma once

#include <cstdint>

// The field upgrade's fixed numbers in one place: the task states the progress query reads, the
// percent it shows at each step, and the pauses and limits of the sequence.
namespace zorv::aldrith::diagnostics::field_upgrade {

// Task states of the device list while an upgrade runs (0 before and after).
inline constexpr int kStateIdle = 0;
inline constexpr int kStatePreparing = 3;  // from the first exchange until the erase
inline constexpr int kStateFlashing = 4;   // while sectors are sent
inline constexpr int kStateFinishing = 5;  // validation to the end
// Above this a progress query shows 100 and no upgrade in progress.
inline constexpr int kStateHighest = 7;

// The percent a progress query shows at each step; between kFlashingPercent and kValidatingPercent
// it follows the sectors sent (kFirstSectorPercent to kLastSectorPercent).
inline constexpr uint32_t kStartPercent = 0;
inline constexpr uint32_t kSessionOpenPercent = 2;
inline constexpr uint32_t kTrackedPercent = 3;
inline constexpr uint32_t kEnteringBootloaderPercent = 4;
inline constexpr uint32_t kInBootloaderPercent = 6;
inline constexpr uint32_t kErasingPercent = 8;
inline constexpr uint32_t kFlashingPercent = 10;
inline constexpr uint32_t kFirstSectorPercent = 11;
inline constexpr uint32_t kLastSectorPercent = 89;
inline constexpr uint32_t kValidatingPercent = 93;
inline constexpr uint32_t kRunningAppPercent = 96;
inline constexpr uint32_t kRunConfirmPercent = 97;
inline constexpr uint32_t kAppCheckPercent = 99;

// Attempts and pauses (milliseconds).
inline constexpr int kBootloaderCheckAttempts = 100;
inline constexpr int kBootloaderCheckPauseMs = 10;
inline constexpr int kRunRepeats = 10;
inline constexpr int kRunRepeatPauseMs = 100;
inline constexpr int kAppCheckAttempts = 5;
inline constexpr int kAppCheckPauseMs = 50;
// A tracked device that restarts: a kFlagTracked record gets a short pause, any other waits for the
// inventory's next report, then for its claims to come back.
inline constexpr int kTrackedRestartPauseMs = 3;
inline constexpr int kRestartReadyWaitMs = 3000;
inline constexpr int kClaimChecks = 10;
inline constexpr int kClaimCheckPauseMs = 50;
inline constexpr int kReopenPauseMs = 10;
// After every upgrade the inventory is asked for fresh reports and given this long to get one.
inline constexpr int kFinalReadyWaitMs = 6000;

// A file whose firmware version is this is never flashed over a bootloader that names a minimum.
inline constexpr uint16_t kUnversionedFirmware = 0xFFFF;

}  // namespace zorv::aldrith::diagnostics::field_upgrade
