#pragma once

// The wire form of motion-profile points and of the motion-profile status frame.
//
// A point travels as two 8-byte payloads, the primary one in frame base | 0x40140 and the auxiliary
// one in base | 0x40240:
//   byte 0  bits 7-6 handshake sequence, 5-4 profile slot (primary: loop 0, auxiliary: loop 1),
//           bit 3 zeroPos (primary only), bit 2 useAuxPID
//   byte 1  bit 7 isLastPoint, bits 6-0 duration in ms
//   byte 2  feed-forward as int8 (x127)
//   3-4     velocity, signed 16 bits, big-endian
//   5-7     position, signed 24 bits, big-endian
// Values that do not fit their field saturate (and the encoding reports -2) rather than wrap, so
// an out-of-range target never turns into a far-away one of the other sign.
//
// The status frame base | 0x41600 (never scrambled; its row is in mot_controller_frames.h):
//   byte 0  bit 7 isUnderrun, 6 hasUnderrun, 5-4 outputEnable, 3 isLast, 2-1 profileSlotSelect0,
//           bit 0 activePointValid
//   byte 1  bits 6-5 echoed handshake sequence, 4-3 profileSlotSelect1
//   byte 2  points in the device's buffer
//   byte 3  duration in ms of the active point
//
// Header-only and pure, so the device classes and the simulated motor controllers share one
// definition of both layouts.

#include <cstdint>

#include "protocol/bit_field.h"
#include "protocol/frame_codec.h"
#include "protocol/mot_controller_frames.h"
#include "protocol/trajectory_point.h"
#include "protocol/error_codes.h"

namespace zorv::aldrith::protocol::motion {

// API parts of the frames, OR-ed with the device's base arbitration ID.
inline constexpr uint32_t kPointFrameApi = 0x40140;
inline constexpr uint32_t kAuxPointFrameApi = 0x40240;
inline constexpr uint32_t kMotionProfileStatusApi = 0x41600;

// The demand of the motion-profile control modes (6 and 10): what the device does with its points.
enum class MotionProfileOutput : uint8_t { kDisable = 0, kEnable = 1, kHold = 2 };

// One 8-byte payload as a 64-bit value: frame byte i is bits 8i..8i+7.
using PointPayload = uint64_t;

inline constexpr int kPositionBits = 24;
inline constexpr int kVelocityBits = 16;
inline constexpr int kDurationBits = 7;
inline constexpr uint32_t kMaxProfileSlot = 3;
inline constexpr int kFeedForwardScale = 127;

// Truncates toward zero and clamps into [min, max]; NaN gives 0. `clamped` is set when the value did
// not fit.
constexpr int64_t TruncSaturate(double value, int64_t min, int64_t max, bool& clamped) {
    if (value != value) {
        clamped = true;
        return 0;
    }
    if (value >= static_cast<double>(max)) {
        clamped = clamped || value >= static_cast<double>(max) + 1.0;
        return max;
    }
    if (value <= static_cast<double>(min)) {
        clamped = clamped || value <= static_cast<double>(min) - 1.0;
        return min;
    }
    return static_cast<int64_t>(value);
}

// -1..1 as int8 x127; values beyond the range give +-127, NaN gives 0.
constexpr int8_t FeedForwardToInt8(double value) {
    if (value != value) return 0;
    if (value > 1.0) return kFeedForwardScale;
    if (value < -1.0) return -kFeedForwardScale;
    if (value >= 0.0) return static_cast<int8_t>(static_cast<int32_t>(value * kFeedForwardScale));
    return static_cast<int8_t>(-static_cast<int32_t>(-value * kFeedForwardScale));
}

constexpr double FeedForwardFromInt8(int8_t value) { return static_cast<double>(value) / kFeedForwardScale; }

constexpr PointPayload PayloadFromBytes(const uint8_t* data) {
    PointPayload payload = 0;
    for (int i = 7; i >= 0; --i) payload = (payload << 8) | data[i];
    return payload;
}

constexpr void PayloadToBytes(PointPayload payload, uint8_t* out) {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(payload >> (8 * i));
}

constexpr int PayloadSequence(PointPayload payload) { return static_cast<int>((payload >> 6) & 0x3); }

constexpr PointPayload WithSequence(PointPayload payload, int sequence) {
    return (payload & ~PointPayload{0xC0}) | (static_cast<PointPayload>(sequence & 0x3) << 6);
}

// The handshake sequence of the next point sent: 1 -> 2 -> 3 -> 1; anything else (0 after a clear)
// goes to 1. Sequence 0 is never used for a point, as it tells the device to empty its buffer.
constexpr int NextSequence(int sequence) { return (sequence == 1 || sequence == 2) ? sequence + 1 : 1; }

// The two payloads of one point, sequence bits 0.
struct EncodedPoint {
    PointPayload primary = 0;
    PointPayload auxiliary = 0;     // encoded even when useAuxPID is false; the queue decides what to send
    ErrorCode result = error::kOk;  // -2 when a slot or a field was clamped
};

namespace detail {

constexpr PointPayload EncodePayload(uint32_t slot, bool zeroPos, bool useAuxPID, bool isLastPoint, uint32_t duration,
                                     int8_t feedForward, int32_t velocity, int32_t position) {
    uint8_t bytes[8] = {};
    codec::SetBits(bytes[0], 4, 2, slot);
    codec::SetBits(bytes[0], 3, 1, zeroPos ? 1 : 0);
    codec::SetBits(bytes[0], 2, 1, useAuxPID ? 1 : 0);
    codec::SetBits(bytes[1], 7, 1, isLastPoint ? 1 : 0);
    codec::SetBits(bytes[1], 0, kDurationBits, duration);
    bytes[2] = static_cast<uint8_t>(feedForward);
    codec::Write(bytes, 3, 2, static_cast<uint32_t>(velocity));
    codec::Write(bytes, 5, 3, static_cast<uint32_t>(position));
    return PayloadFromBytes(bytes);
}

constexpr uint32_t ClampSlot(uint32_t slot, bool& clamped) {
    if (slot <= kMaxProfileSlot) return slot;
    clamped = true;
    return kMaxProfileSlot;
}

}  // namespace detail

// Encodes a point. Slots above 3 (taken unsigned) become 3; positions, velocities and durations
// beyond their fields saturate. The duration is the int the application passed, so a value with its
// top bit set is a negative duration and gives 0 ms.
constexpr EncodedPoint EncodeTrajectoryPoint(const TrajectoryPoint& point) {
    bool clamped = false;
    const uint32_t slot0 = detail::ClampSlot(point.profileSlotSelect0, clamped);
    const uint32_t slot1 = detail::ClampSlot(point.profileSlotSelect1, clamped);
    const int64_t duration = static_cast<int32_t>(point.timeDur);
    const int64_t maxDuration = (int64_t{1} << kDurationBits) - 1;
    if (duration < 0 || duration > maxDuration) clamped = true;
    const auto durationMs = static_cast<uint32_t>(duration < 0 ? 0 : (duration > maxDuration ? maxDuration : duration));

    constexpr int64_t kPosMax = (int64_t{1} << (kPositionBits - 1)) - 1;
    constexpr int64_t kVelMax = (int64_t{1} << (kVelocityBits - 1)) - 1;
    const auto position = static_cast<int32_t>(TruncSaturate(point.position, -kPosMax - 1, kPosMax, clamped));
    const auto velocity = static_cast<int32_t>(TruncSaturate(point.velocity, -kVelMax - 1, kVelMax, clamped));
    const auto auxPosition = static_cast<int32_t>(TruncSaturate(point.auxPosition, -kPosMax - 1, kPosMax, clamped));
    const auto auxVelocity = static_cast<int32_t>(TruncSaturate(point.auxVelocity, -kVelMax - 1, kVelMax, clamped));

    EncodedPoint encoded;
    encoded.primary = detail::EncodePayload(slot0, point.zeroPos, point.useAuxPID, point.isLastPoint, durationMs,
                                            FeedForwardToInt8(point.arbFeedFwd), velocity, position);
    encoded.auxiliary = detail::EncodePayload(slot1, false, point.useAuxPID, point.isLastPoint, durationMs,
                                              FeedForwardToInt8(point.auxArbFeedFwd), auxVelocity, auxPosition);
    encoded.result = clamped ? error::kInvalidParam : error::kOk;
    return encoded;
}

// One received point payload, as the device reads it.
struct PointFrame {
    int sequence = 0;
    uint32_t profileSlotSelect = 0;
    bool zeroPos = false;
    bool useAuxPID = false;
    bool isLastPoint = false;
    uint32_t durationMs = 0;
    int8_t feedForward = 0;
    int32_t velocity = 0;
    int32_t position = 0;
};

constexpr PointFrame DecodePointFrame(const uint8_t* data) {
    PointFrame frame;
    frame.sequence = static_cast<int>(codec::Bits(data[0], 6, 2));
    frame.profileSlotSelect = codec::Bits(data[0], 4, 2);
    frame.zeroPos = codec::Bits(data[0], 3, 1) != 0;
    frame.useAuxPID = codec::Bits(data[0], 2, 1) != 0;
    frame.isLastPoint = codec::Bits(data[1], 7, 1) != 0;
    frame.durationMs = codec::Bits(data[1], 0, kDurationBits);
    frame.feedForward = static_cast<int8_t>(data[2]);
    frame.velocity = codec::ReadS(data, 3, 2);
    frame.position = codec::ReadS(data, 5, 3);
    return frame;
}

// The motion-profile status frame.
struct MotionProfileStatus {
    bool isUnderrun = false;
    bool hasUnderrun = false;
    uint32_t outputEnable = 0;  // as sent, 0..3; see ReportedOutputEnable
    bool isLast = false;
    uint32_t profileSlotSelect0 = 0;
    bool activePointValid = false;
    int sequence = 0;  // the handshake sequence the device echoes
    uint32_t profileSlotSelect1 = 0;
    uint32_t btmBufferCnt = 0;
    uint32_t timeDurMs = 0;
};

constexpr MotionProfileStatus DecodeMotionProfileStatus(const uint8_t* data) {
    namespace f = mot_controller::motion_profile;
    MotionProfileStatus status;
    status.isUnderrun = ReadFlag(data, f::kIsUnderrun);
    status.hasUnderrun = ReadFlag(data, f::kHasUnderrun);
    status.outputEnable = static_cast<uint32_t>(ReadField(data, f::kOutputEnable));
    status.isLast = ReadFlag(data, f::kIsLast);
    status.profileSlotSelect0 = static_cast<uint32_t>(ReadField(data, f::kProfileSlotSelect0));
    status.activePointValid = ReadFlag(data, f::kActivePointValid);
    status.sequence = ReadField(data, f::kSequence);
    status.profileSlotSelect1 = static_cast<uint32_t>(ReadField(data, f::kProfileSlotSelect1));
    status.btmBufferCnt = static_cast<uint32_t>(ReadField(data, f::kBufferCount));
    status.timeDurMs = static_cast<uint32_t>(ReadField(data, f::kDurationMs));
    return status;
}

// Fields beyond their bits are cut to them; the counts saturate at 255. Bytes 4-7 are 0.
constexpr void EncodeMotionProfileStatus(const MotionProfileStatus& status, uint8_t* out) {
    namespace f = mot_controller::motion_profile;
    for (int i = 0; i < 8; ++i) out[i] = 0;
    WriteFlag(out, f::kIsUnderrun, status.isUnderrun);
    WriteFlag(out, f::kHasUnderrun, status.hasUnderrun);
    WriteField(out, f::kOutputEnable, status.outputEnable & 3u);
    WriteFlag(out, f::kIsLast, status.isLast);
    WriteField(out, f::kProfileSlotSelect0, status.profileSlotSelect0 & 3u);
    WriteFlag(out, f::kActivePointValid, status.activePointValid);
    WriteField(out, f::kSequence, static_cast<uint32_t>(status.sequence) & 3u);
    WriteField(out, f::kProfileSlotSelect1, status.profileSlotSelect1 & 3u);
    WriteField(out, f::kBufferCount, status.btmBufferCnt);
    WriteField(out, f::kDurationMs, status.timeDurMs);
}

// The output value reported to the application: the unused value 3 reads as disable.
constexpr uint32_t ReportedOutputEnable(uint32_t outputEnable) { return outputEnable == 3 ? 0 : outputEnable; }

}  // namespace zorv::aldrith::protocol::motion
