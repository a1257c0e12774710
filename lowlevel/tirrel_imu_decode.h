#pragma once

// The IMU's status frames as values: a received one made ready to decode (descrambled when its
// selector says so) and the decoders of its packed layouts. Free functions, so the diagnostics side
// reads frames the same way.

#include <cstdint>

#include "platform/error_table.h"

namespace zorv::aldrith::lowlevel {

// One received status frame. Zero bytes when nothing was received.
struct TirrelImuFrame {
    uint8_t data[8] = {};
    uint8_t length = 0;
    uint32_t timestampUs = 0;
    ErrorCode code = 0;
};

// Makes a received frame of arbId what the getters decode: zero bytes when it was not received (or
// too old), else its scrambling undone in place, keyed by the frame's device number. Frames that are
// never scrambled carry data in byte 7, so only the scrambled ones may be passed with `scrambled` set.
void TirrelImu_FinishStatusFrame(TirrelImuFrame& frame, uint32_t arbId, bool scrambled);

// Yaw, pitch, roll in degrees (frame api::kYawPitchRoll).
void TirrelImu_DecodeYawPitchRoll(const uint8_t data[8], double ypr[3]);
// w, x, y, z (frame api::kQuaternion), each in -1..1.
void TirrelImu_DecodeQuaternion(const uint8_t data[8], double wxyz[4]);
// Accumulated gyro angles x, y, z in degrees (frame api::kAccumGyro).
void TirrelImu_DecodeAccumGyro(const uint8_t data[8], double xyz[3]);
// Gravity vector x, y, z in g (frame api::kGravityVector).
void TirrelImu_DecodeGravityVector(const uint8_t data[8], double xyz[3]);
// Big-endian unsigned 16 bits of bytes 0-1 in 1/2048 (the supply-voltage frame of the diagnostics).
double TirrelImu_DecodeU16Scaled(const uint8_t data[8]);
// Bits 0-9: the fault rows of a fault or sticky-fault frame (see protocol/tirrel_imu_frames.h).
int32_t TirrelImu_DecodeFaultBits(const uint8_t data[8]);

// Yaw, pitch, roll in degrees from a unit quaternion (ZYX order, the asin argument clamped to -1..1).
void TirrelImu_QuaternionToYawPitchRoll(const double wxyz[4], double ypr[3]);

}  // namespace zorv::aldrith::lowlevel
