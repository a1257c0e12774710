/*
 * Turns the eight bytes of an IMU status frame into angles, vectors and fault bits.
 * TirrelImu_FinishStatusFrame has to run first, because the decoders take the bytes as they stand
 * and cannot tell a scrambled or missing frame. The decoders keep no state and report no error, so
 * the caller must carry the frame's code alongside the values.
 */
#include "lowlevel/tirrel_imu_decode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "lowlevel/device_lowlevel.h"
#include "protocol/status_frame_scrambling.h"
#include "protocol/tirrel_imu_frames.h"

namespace zorv::aldrith::lowlevel {

namespace wire = protocol::tirrel_imu;

void TirrelImu_FinishStatusFrame(TirrelImuFrame& frame, uint32_t arbId, bool scrambled) {
    // Without a fresh frame the getters decode zero bytes, not whatever stale copy the cache holds.
    if (frame.code != 0) {
        // Only the data is cleared; length, timestamp and code stay as the receive left them.
        std::memset(frame.data, 0, sizeof frame.data);
        return;
    }
    if (scrambled) {
        // The key depends on the device number inside arbId, so the full id is needed here, not
        // just the api part.
        protocol::DescrambleStatusFrame(frame.data, wire::kSelectorBits, protocol::ScrambleKeyKind::kImu,
                                        static_cast<int>(protocol::arbid::DeviceNumber(arbId)));
    }
}

void TirrelImu_DecodeYawPitchRoll(const uint8_t data[8], double ypr[3]) {
    namespace f = wire::yaw_pitch_roll;
    // The flag picks field and scale together, since the two yaw layouts count in different units.
    // Pitch and roll have one layout.
    ypr[0] = protocol::ReadFlag(data, f::kWideYaw) ? wire::ReadJoined(data, f::kWideYaw28) * f::kDegreesPerWideYawUnit
                                                   : protocol::ReadField(data, f::kYaw) * wire::kDegreesPerHeadingUnit;
    ypr[1] = protocol::ReadField(data, f::kPitch) * wire::kDegreesPerHeadingUnit;
    ypr[2] = protocol::ReadField(data, f::kRoll) * wire::kDegreesPerHeadingUnit;
}

void TirrelImu_DecodeQuaternion(const uint8_t data[8], double wxyz[4]) {
    namespace f = wire::quaternion;
    // One flag covers all four components, so wide and narrow values never mix in one quaternion.
    const bool wide = protocol::ReadFlag(data, f::kWide);
    for (size_t i = 0; i < f::kNarrow.size(); ++i) {
        wxyz[i] = wide ? wire::ReadJoined(data, f::kWideFields[i]) / f::kWideFullScale
                       : protocol::ReadField(data, f::kNarrow[i]) / f::kNarrowFullScale;
    }
}

void TirrelImu_DecodeAccumGyro(const uint8_t data[8], double xyz[3]) {
    namespace f = wire::accum_gyro;
    const bool wide = protocol::ReadFlag(data, f::kWide);
    for (size_t i = 0; i < f::kNarrowXy.size(); ++i) {
        xyz[i] = (wide ? wire::ReadJoined(data, f::kWideXy[i]) : protocol::ReadField(data, f::kNarrowXy[i])) *
                 wire::kDegreesPerHeadingUnit;
    }
    xyz[2] = protocol::ReadField(data, f::kZ) * wire::kDegreesPerHeadingUnit;
}

void TirrelImu_DecodeGravityVector(const uint8_t data[8], double xyz[3]) {
    for (size_t i = 0; i < wire::kXyz16.size(); ++i) {
        xyz[i] = protocol::ReadField(data, wire::kXyz16[i]) / wire::gravity_vector::kFullScale;
    }
}

double TirrelImu_DecodeU16Scaled(const uint8_t data[8]) {
    // Bytes 0x60 0x00 read as 24576, and 24576 / 2048 gives 12.0.
    return protocol::codec::ReadU(data, 0, 2) * std::ldexp(1.0, -11);
}

int32_t TirrelImu_DecodeFaultBits(const uint8_t data[8]) {
    int32_t bits = 0;
    for (size_t i = 0; i < wire::kFaultRows.size(); ++i) {
        // The row's position in kFaultRows is the bit number: rows 0 and 3 set give 1 + 8 = 9.
        // Reordering the table would change the result callers see.
        if (protocol::ReadFlag(data, wire::kFaultRows[i])) bits |= int32_t{1} << i;
    }
    return bits;
}

void TirrelImu_QuaternionToYawPitchRoll(const double q[4], double ypr[3]) {
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;
    // With w = z = 0.7071 and x = y = 0 this is atan2(1, 0), a yaw of 90 degrees. Slot 1 is the
    // turn about x and slot 2 the turn about y. An all-zero quaternion gives three zeros.
    ypr[0] = std::atan2(2 * (x * y + w * z), 1 - 2 * (y * y + z * z)) * kDegreesPerRadian;
    ypr[1] = std::atan2(2 * (y * z + w * x), 1 - 2 * (x * x + y * y)) * kDegreesPerRadian;
    // Rounded components can push the product just past 1, where asin would return NaN.
    ypr[2] = std::asin(std::clamp(2 * (w * y - x * z), -1.0, 1.0)) * kDegreesPerRadian;
}

}  // namespace zorv::aldrith::lowlevel
