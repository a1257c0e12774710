#pragma once

// The result codes every layer returns, from the wire up: 0 success, negative errors, positive
// warnings. Only the numbers live here; their texts are the platform's error table.

#include <cstdint>

namespace zorv::aldrith {

// The signed 32-bit result of every operation: 0 success, negative errors, positive warnings.
using ErrorCode = int32_t;

// Named codes that code paths return; the texts of every code live in the error table.
namespace error {
inline constexpr ErrorCode kOk = 0;
inline constexpr ErrorCode kTxFailed = -1;
inline constexpr ErrorCode kInvalidParam = -2;
inline constexpr ErrorCode kRxTimeout = -3;
inline constexpr ErrorCode kTxTimeout = -4;
inline constexpr ErrorCode kUnexpectedArbId = -5;
inline constexpr ErrorCode kBufferFull = 6;
inline constexpr ErrorCode kSensorNotPresent = -7;
inline constexpr ErrorCode kFirmwareTooOld = -8;
inline constexpr ErrorCode kCouldNotChangePeriod = -9;
inline constexpr ErrorCode kFirmwareNonFrc = -11;
// A call whose code threw: no exception may cross the C or JNI boundary.
inline constexpr ErrorCode kUnexpectedException = -10;
inline constexpr ErrorCode kFeatureNotSupported = 101;
inline constexpr ErrorCode kNotImplemented = 102;
inline constexpr ErrorCode kFirmVersCouldNotBeRetrieved = 103;
inline constexpr ErrorCode kSigNotUpdated = -200;
inline constexpr ErrorCode kInvalidHandle = -601;
// The music player and its file.
inline constexpr ErrorCode kMusicFileNotFound = -900;
inline constexpr ErrorCode kMusicFileWrongSize = -901;
inline constexpr ErrorCode kMusicFileTooNew = -902;
inline constexpr ErrorCode kMusicFileInvalid = -903;
inline constexpr ErrorCode kInvalidOrchestraAction = -904;
inline constexpr ErrorCode kMusicFileTooOld = -905;
inline constexpr ErrorCode kMusicInterrupted = -906;
}  // namespace error

}  // namespace zorv::aldrith
