/*
 * Queues motion-profile points from the robot's frames and plays them out in time. OnPointFrame
 * joins the primary and auxiliary halves of a point and appends it to queue_; Update moves points
 * from there to active_ and, when they end, leaves their resting target in lastRun_. CurrentTarget
 * and Status only read this state, so they reflect the latest Update and the frames taken since.
 */
#include "sim/core/motion_profile_buffer.h"

namespace zorv::aldrith::sim {

using protocol::motion::MotionProfileOutput;
using protocol::motion::PointFrame;

MotionProfileBuffer::MotionProfileBuffer(size_t capacity) : capacity_(capacity) {}

bool MotionProfileBuffer::OnPointFrame(uint32_t apiPart, const uint8_t* data, uint8_t len) {
    if (data == nullptr || len < 8) return false;
    const PointFrame frame = protocol::motion::DecodePointFrame(data);
    if (apiPart == protocol::motion::kAuxPointFrameApi) {
        if (frame.sequence == 0) {
            // The host withdraws the auxiliary frame with zeros once its points stop using it.
            pendingAuxiliary_.reset();
            return false;
        }
        if (AttachAuxiliary(frame)) return true;
        // Kept for a point that has not been taken yet. It survives a point refused for lack of
        // room, but the next point taken clears it, whether it was used or not.
        pendingAuxiliary_ = frame;
        return false;
    }
    if (apiPart != protocol::motion::kPointFrameApi) return false;

    if (frame.sequence == 0) {
        Empty();
        return true;
    }
    if (frame.sequence == echoedSequence_ || queue_.size() >= capacity_) return false;

    Point point;
    point.sequence = frame.sequence;
    point.primary = frame;
    if (frame.useAuxPID && pendingAuxiliary_ && pendingAuxiliary_->sequence == frame.sequence) {
        point.auxiliary = pendingAuxiliary_;
    }
    pendingAuxiliary_.reset();
    queue_.push_back(point);
    echoedSequence_ = frame.sequence;
    return true;
}

bool MotionProfileBuffer::AttachAuxiliary(const PointFrame& aux) {
    // Only the newest point can be waiting for its auxiliary half: the host sends both halves of
    // one point before it moves on.
    Point* newest = !queue_.empty() ? &queue_.back() : (active_ ? &active_->point : nullptr);
    if (newest == nullptr || newest->sequence != aux.sequence || !newest->primary.useAuxPID ||
        newest->auxiliary.has_value()) {
        return false;
    }
    newest->auxiliary = aux;
    return true;
}

void MotionProfileBuffer::Empty() {
    queue_.clear();
    active_.reset();
    lastRun_.reset();
    pendingAuxiliary_.reset();
    // No queued point has sequence 0, so whichever comes next counts as new. hasUnderrun_ is left
    // alone here, which keeps an underrun on record when the host empties the buffer.
    echoedSequence_ = 0;
    isUnderrun_ = false;
}

void MotionProfileBuffer::Reset() {
    Empty();
    hasUnderrun_ = false;
    output_ = MotionProfileOutput::kDisable;
}

bool MotionProfileBuffer::Update(int elapsedMs, MotionProfileOutput output) {
    output_ = output;
    if (output != MotionProfileOutput::kEnable) return false;  // time stands still for the points

    bool zeroRequested = false;
    int64_t budgetMs = elapsedMs < 0 ? 0 : elapsedMs;
    // One call can run through several points. With points of 10 ms each, no base period and 15 ms
    // elapsed, the first uses up 10 and the second stays active with 5 left. Each pass either
    // stops or uses up a point, so the loop ends.
    for (;;) {
        if (!active_) {
            if (queue_.empty()) {
                isUnderrun_ = true;
                hasUnderrun_ = true;
                break;
            }
            ActivePoint next;
            next.point = queue_.front();
            next.remainingMs = int64_t{basePeriodMs_} + next.point.primary.durationMs;
            queue_.pop_front();
            active_ = next;
            isUnderrun_ = false;
            // Gathered over all passes, since a short point can start and end within one call and
            // its request would otherwise be lost.
            zeroRequested = zeroRequested || next.point.primary.zeroPos;
        }
        // Time equal to the remainder finishes the point, so its successor becomes active in the
        // same call with a budget of 0.
        if (active_->remainingMs > budgetMs) {
            active_->remainingMs -= budgetMs;
            break;
        }
        budgetMs -= active_->remainingMs;
        // With nothing left on it, a held last point costs no time later: once another point is
        // queued, the next enabled Update gives its whole time to that one.
        active_->remainingMs = 0;
        // The last point is held once its time is up, until another point arrives.
        if (active_->point.primary.isLastPoint && queue_.empty()) break;
        // Positions and slots are kept while velocities and feed-forwards become 0, so an underrun
        // holds still instead of running on. It must be saved before active_ is cleared.
        lastRun_ = TargetOf(active_->point);
        lastRun_->velocity = 0.0;
        lastRun_->auxVelocity = 0.0;
        lastRun_->arbFeedFwd = 0.0;
        lastRun_->auxArbFeedFwd = 0.0;
        active_.reset();
    }
    return zeroRequested;
}

MotionProfileBuffer::Target MotionProfileBuffer::TargetOf(const Point& point) const {
    Target target;
    target.position = point.primary.position;
    target.velocity = point.primary.velocity;
    target.arbFeedFwd = protocol::motion::FeedForwardFromInt8(point.primary.feedForward);
    target.profileSlotSelect0 = point.primary.profileSlotSelect;
    target.useAuxPID = point.primary.useAuxPID;
    // Without an auxiliary half its targets and slot 1 keep their default of 0.
    if (point.auxiliary) {
        target.auxPosition = point.auxiliary->position;
        target.auxVelocity = point.auxiliary->velocity;
        target.auxArbFeedFwd = protocol::motion::FeedForwardFromInt8(point.auxiliary->feedForward);
        target.profileSlotSelect1 = point.auxiliary->profileSlotSelect;
    }
    return target;
}

std::optional<MotionProfileBuffer::Target> MotionProfileBuffer::CurrentTarget() const {
    if (output_ == MotionProfileOutput::kDisable) return std::nullopt;
    // Hold reaches this line too, so the frozen point still gives its full target, velocity
    // included.
    if (active_) return TargetOf(active_->point);
    return lastRun_;
}

protocol::motion::MotionProfileStatus MotionProfileBuffer::Status() const {
    protocol::motion::MotionProfileStatus status;
    status.isUnderrun = isUnderrun_;
    status.hasUnderrun = hasUnderrun_;
    status.outputEnable = static_cast<uint32_t>(output_);
    status.sequence = echoedSequence_;
    status.btmBufferCnt = static_cast<uint32_t>(queue_.size());
    // Without an active point these fields keep their defaults, even while CurrentTarget still
    // returns the held position.
    if (active_) {
        const Point& point = active_->point;
        status.activePointValid = true;
        status.isLast = point.primary.isLastPoint;
        status.profileSlotSelect0 = point.primary.profileSlotSelect;
        status.profileSlotSelect1 = point.auxiliary ? point.auxiliary->profileSlotSelect : 0;
        status.timeDurMs = point.primary.durationMs;
    }
    return status;
}

void MotionProfileBuffer::BuildStatusFrame(uint8_t (&out)[8]) const {
    protocol::motion::EncodeMotionProfileStatus(Status(), out);
}

}  // namespace zorv::aldrith::sim
