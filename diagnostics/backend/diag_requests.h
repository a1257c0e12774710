#pragma once

#include <cstdint>

#include "diagnostics/backend/reply_flags.h"
#include "protocol/diag_transport.h"

namespace zorv::aldrith::diagnostics {

// One kind of transport request: its op byte (and argument byte when it has a fixed one), the
// reply flags it awaits, how often the wait polls and how long it waits. Waits shorter than the
// transport's 100 ms floor are raised to it when they run.
struct DiagRequest {
    uint8_t op;
    int16_t argument;  // -1: none fixed
    uint32_t awaitedFlags;
    uint32_t pollUs;
    uint32_t timeoutMs;
    uint8_t tries;
};

namespace diag_requests {

namespace tp = protocol::diag;

inline constexpr DiagRequest kDeviceInfo = {tp::kOpDeviceInfo, -1, kFlagDeviceInfo, 3000, 200, 3};
inline constexpr DiagRequest kFlashWrite = {tp::kOpFlashWrite, -1, kFlagFlashWrite, 100, 1000, 1};
inline constexpr DiagRequest kAppStatus = {tp::kOpAppStatus, -1, kFlagAppStatus, 3000, 200, 1};
inline constexpr DiagRequest kAppStatusUpgrade = {
    tp::kOpAppStatus, -1, kFlagAppStatus | kFlagAppPresent, 100, 200, 1};
inline constexpr DiagRequest kErase = {tp::kOpErase, -1, kFlagErase, 100, 8000, 1};
inline constexpr DiagRequest kLeaveBootloader = {tp::kOpLeaveBootloader, -1, kFlagLeaveBootloader, 100, 20, 1};
inline constexpr DiagRequest kEnterBootloader = {tp::kOpEnterBootloader, -1, kFlagEnterBootloader, 100, 20, 1};
inline constexpr DiagRequest kQuery = {tp::kOpQuery, -1, kFlagQuery, 3000, 100, 2};
inline constexpr DiagRequest kQueryCommand = {tp::kOpQuery, -1, kFlagQuery, 3000, 20, 1};
inline constexpr DiagRequest kQueryUpgrade = {tp::kOpQuery, -1, kFlagQuery, 100, 20, 1};
inline constexpr DiagRequest kSetId = {tp::kOpSetId, -1, kFlagSetId, 3000, 50, 2};
inline constexpr DiagRequest kSetIdConfirm = {tp::kOpSetId, tp::kSetIdConfirm, kFlagSetId, 3000, 200, 1};
inline constexpr DiagRequest kConfigRead = {tp::kOpConfigRead, -1, kFlagConfigData, 3000, 500, 1};
inline constexpr DiagRequest kConfigWrite = {tp::kOpConfigWrite, -1, kFlagConfigWritten, 3000, 200, 1};
inline constexpr DiagRequest kBlink = {tp::kOpConfigCommand, tp::kConfigCommandBlink, kFlagConfigCommand, 3000,
                                       50, 1};
inline constexpr DiagRequest kFactoryDefault = {tp::kOpConfigCommand, tp::kConfigCommandFactoryDefault,
                                                kFlagConfigCommand, 3000, 50, 1};
inline constexpr DiagRequest kConfigReadCommand = {tp::kOpConfigCommand, tp::kConfigCommandRead, kFlagConfigData,
                                                   3000, 500, 1};
inline constexpr DiagRequest kSetName = {tp::kOpSetName, -1, kFlagNameSet, 3000, 80, 1};
inline constexpr DiagRequest kGetName = {tp::kOpGetName, -1, kFlagName, 3000, 200, 1};
inline constexpr DiagRequest kUpload = {tp::kOpUpload, -1, kFlagFlashWrite, 100, 1000, 2};
inline constexpr DiagRequest kUploadEnd = {tp::kOpUploadEnd, -1, kFlagFlashWrite, 100, 1000, 2};

// Pause before the one retry of an upload step.
inline constexpr uint32_t kUploadRetryPauseMs = 2000;
// Most data bytes in one upload request.
inline constexpr uint32_t kUploadMaxChunk = 110;

}  // namespace diag_requests
}  // namespace zorv::aldrith::diagnostics
