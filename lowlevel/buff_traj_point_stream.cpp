#include "lowlevel/buff_traj_point_stream.h"

namespace zorv::aldrith::motion {

bool BuffTrajPointStream_LowLevel::HasNextPoint() {
    std::lock_guard<std::mutex> lock(mutex_);
    return readIndex_ < points_.size();
}

bool BuffTrajPointStream_LowLevel::ReadNextPoint(TrajectoryPoint* out) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The index survives a clear, so it may point past the end of a shorter list.
    if (out == nullptr || readIndex_ >= points_.size()) return false;
    *out = points_[readIndex_];
    ++readIndex_;
    return true;
}

void BuffTrajPointStream_LowLevel::Rewind() {
    std::lock_guard<std::mutex> lock(mutex_);
    readIndex_ = 0;
}

void BuffTrajPointStream_LowLevel::Write(const TrajectoryPoint& point) {
    std::lock_guard<std::mutex> lock(mutex_);
    points_.push_back(point);
}

void BuffTrajPointStream_LowLevel::Clear() {
    std::vector<TrajectoryPoint> released;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released.swap(points_);
    }
    // A long list is freed after the lock is released, so a streaming reader is not held up.
}

size_t BuffTrajPointStream_LowLevel::Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return points_.size();
}

uint32_t BuffTrajPointStream_LowLevel::ReadIndex() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return readIndex_;
}

}  // namespace zorv::aldrith::motion
