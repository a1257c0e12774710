/*
 * Encodes motion-profile points as they are queued and releases them one at a time, stamping the
 * sequence only on release because it follows the device's echo.
 */
#include "lowlevel/trajectory_point_top_buffer.h"

namespace zorv::aldrith::motion {

ErrorCode TrajectoryPointTopBuffer::Push(const TrajectoryPoint& point) {
    if (IsFull()) return error::kBufferFull;
    const EncodedPoint encoded = EncodeTrajectoryPoint(point);
    points_.push_back({encoded.primary, point.useAuxPID ? encoded.auxiliary : PointPayload{0}});
    return encoded.result;
}

void TrajectoryPointTopBuffer::Clear() {
    points_.clear();
    sequence_ = 0;
}

std::optional<TrajectoryPointTopBuffer::OutgoingPoint> TrajectoryPointTopBuffer::TakeNextForDevice(int echoedSequence) {
    // After Clear an echo of 0 releases sequence 1, and an echo of 1 then releases 2. The negative
    // test keeps an echo of -1 from matching before the first Clear.
    if (sequence_ < 0 || echoedSequence != sequence_ || points_.empty()) return std::nullopt;
    const Payloads front = points_.front();
    points_.pop_front();
    sequence_ = NextSequence(sequence_);
    OutgoingPoint out;
    out.sequence = sequence_;
    out.primary = WithSequence(front.primary, sequence_);
    out.useAuxPID = (front.primary >> 2 & 1) != 0;
    out.auxiliary = out.useAuxPID ? WithSequence(front.auxiliary, sequence_) : PointPayload{0};
    return out;
}

}  // namespace zorv::aldrith::motion
