/*
 * Streams motion profile points to a motor controller over CAN. Points enter topBuffer_ from a
 * caller's push or from the stream given to StartMotionProfile, and leave one at a time in a
 * periodic control frame, the next going out only after the device's status frame has echoed the
 * sequence of the one before. A background thread steps a state machine that waits for an empty
 * device, fills it, enables the output and holds at the last point. Callers and thread share the
 * buffer, the stream and the state under one recursive mutex, and the methods ending in Locked
 * expect it to be held already.
 */
#include "lowlevel/mot_controller_with_buffer.h"

#include <optional>
#include <utility>

#include "platform/can/network_state_manager.h"

namespace zorv::aldrith::motorcontrol::lowlevel {
namespace {

using motion::MotionProfileOutput;
using motion::MotionProfileStatus;
using platform::can::NetworkStateManager;

constexpr uint8_t kFrameLength = 8;
// Caps only the pace of the streaming thread; the period handed to the network state manager is
// not limited by it.
constexpr int kMaxFramePeriodMs = 255;
constexpr std::chrono::milliseconds kStreamingStopWait{100};

// StartMotionProfile refuses other modes, because it sends MotionProfileOutput values as the
// demand and those have meaning only in these two.
bool IsMotionProfileMode(int mode) {
    return mode == control_mode::kMotionProfile || mode == control_mode::kMotionProfileArc;
}

}  // namespace

// With a null operationMutex the object locks its own mutex; otherwise it shares the given one,
// which must outlive the object because only a reference to it is kept. The mutex has to be
// recursive: StartMotionProfile, for one, calls ClearMotionProfileHasUnderrun, which locks it
// again.
MotControllerWithBuffer_LowLevel::MotControllerWithBuffer_LowLevel(uint32_t baseArbId, bool zdKind, bool isPellan,
                                                                   const std::string& model, const std::string& canbus,
                                                                   std::recursive_mutex* operationMutex)
    : MotController_LowLevel(baseArbId, zdKind, isPellan, model, canbus),
      mutex_(operationMutex != nullptr ? *operationMutex : ownMutex_) {}

// The thread's callback captures this, so streaming has to be stopped before the members it uses
// are destroyed.
MotControllerWithBuffer_LowLevel::~MotControllerWithBuffer_LowLevel() {
    // The thread takes mutex_ for its passes, so it is stopped without it.
    streaming_.Stop(kStreamingStopWait);
}

// ---- Streaming thread ----

void MotControllerWithBuffer_LowLevel::EnsureStreamingLocked() {
    // This has to come before a point is added: a clear afterwards would throw that point away.
    if (topBuffer_.Sequence() < 0) ClearLocked();
    // Started on first use, long after construction, so the thread only ever sees a whole object.
    // Once started it runs until the object goes; a pass that pushes lands here and starts nothing.
    if (!streaming_.IsRunning()) streaming_.Start([this] { StreamingLoop(); });
}

std::chrono::microseconds MotControllerWithBuffer_LowLevel::PassInterval() const {
    // A period that is not positive would make the thread spin: it then keeps the default pace.
    int periodMs = motionFramePeriodMs_;
    if (periodMs <= 0) periodMs = kDefaultControlFramePeriodMs;
    if (periodMs > kMaxFramePeriodMs) periodMs = kMaxFramePeriodMs;
    // Half the frame period in microseconds, so the handshake is looked at about twice per frame:
    // a period of 10 ms gives 5000 us, and the 255 ms cap gives 127500 us.
    return std::chrono::microseconds(int64_t{periodMs} * 500);
}

void MotControllerWithBuffer_LowLevel::StreamingLoop() {
    for (;;) {
        std::chrono::microseconds interval;
        {
            // ChangeMotionControlFramePeriod writes the period under this mutex, so it is read
            // anew under the lock on each turn. The inner scope releases the lock before the wait.
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            interval = PassInterval();
        }
        // Waits without the lock, so the C API's calls go in between two passes; a period change
        // wakes the wait so the new pace applies at once.
        if (streaming_.WaitForStop(interval)) return;
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // A stop can be requested while this thread is still waiting for the mutex, after
        // WaitForStop has returned; the second check keeps one more pass from running then.
        if (streaming_.StopRequested()) return;
        // An exception that left the loop would end the streaming for good, with the profile stuck
        // in its present state.
        try {
            StreamingPassLocked();
        } catch (...) {
            // A pass that failed (out of memory) is simply tried again on the next turn.
        }
    }
}

// One turn of the state machine. Each active state reads the status first and then feeds the
// device, since the echoed sequence in that status decides whether the next point may go out. A
// state changes only on a status that was really received: a missing one decodes from zeros and
// could pass for an empty device.
void MotControllerWithBuffer_LowLevel::StreamingPassLocked() {
    MotionProfileStatus status;
    switch (state_) {
        case MotionProfileState::kWaitingForEmptyDevice: {
            const ErrorCode rc = ReceiveStatusLocked(&status);
            ProcessBufferLocked(status);
            // An empty buffer alone is not enough. The device must also report the output that
            // StartMotionProfile requested, which shows that it has acted on the new control frame
            // and is not still reporting the previous profile.
            if (rc == error::kOk && status.btmBufferCnt == 0 &&
                status.outputEnable == static_cast<uint32_t>(lastOutput_)) {
                state_ = MotionProfileState::kFilling;
            }
            break;
        }
        case MotionProfileState::kFilling: {
            // One point per pass at most, so a long profile is read from the stream gradually
            // while it is being sent.
            PullOnePointLocked();
            const ErrorCode rc = ReceiveStatusLocked(&status);
            ProcessBufferLocked(status);
            // A profile shorter than minBufferedPts starts once the device holds all of it.
            const bool wholeProfileInDevice =
                lastPointPulled_ && topBuffer_.Count() == 0 && status.sequence == topBuffer_.Sequence();
            // With minBufferedPts_ at 20, a long profile starts once the device reports 20 points.
            // A profile of 5 would never get there, so it starts when its last point has been
            // pulled, the top buffer is empty and the device echoes the latest sequence.
            if (rc == error::kOk && (status.btmBufferCnt >= minBufferedPts_ || wholeProfileInDevice)) {
                state_ = MotionProfileState::kRunning;
                SetOutputLocked(MotionProfileOutput::kEnable);
            }
            break;
        }
        // A finished profile keeps being fed like a running one; the two states differ only in
        // that the hold below is not sent again.
        case MotionProfileState::kRunning:
        case MotionProfileState::kFinished: {
            PullOnePointLocked();
            const ErrorCode rc = ReceiveStatusLocked(&status);
            ProcessBufferLocked(status);
            // The device reports isLast when it has reached the final point. The state test makes
            // this a single transition, so the hold output is written once and not on every later
            // pass.
            if (state_ != MotionProfileState::kFinished && rc == error::kOk && status.isLast) {
                state_ = MotionProfileState::kFinished;
                SetOutputLocked(MotionProfileOutput::kHold);
            }
            break;
        }
        // The thread stays alive here but sends nothing, so points pushed by hand without a
        // started profile go out only through ProcessMotionProfileBuffer.
        case MotionProfileState::kNeverStarted:
        case MotionProfileState::kStopped:
            break;
    }
}

void MotControllerWithBuffer_LowLevel::PullOnePointLocked() {
    // Fullness is tested before reading, because a point taken from the stream with no room for it
    // would be lost.
    if (!stream_ || topBuffer_.IsFull()) return;
    motion::TrajectoryPoint point;
    if (!stream_->ReadNextPoint(&point)) return;
    PushLocked(point);
    // Remembered so that the filling state can tell a short profile that is complete from a stream
    // that has merely nothing to give at the moment.
    if (point.isLastPoint) lastPointPulled_ = true;
}

// The output state travels as the demand value of the control mode chosen in StartMotionProfile,
// so controlMode_ must be set before this is called.
void MotControllerWithBuffer_LowLevel::SetOutputLocked(MotionProfileOutput output) {
    Set(controlMode_, 0, static_cast<double>(output), 0);
}

// ---- Buffer and handshake ----

ErrorCode MotControllerWithBuffer_LowLevel::PushLocked(const motion::TrajectoryPoint& point) {
    EnsureStreamingLocked();
    return SetLastError(topBuffer_.Push(point));
}

// Empties both ends: the local queue directly, and the device's buffer by sending a point frame of
// zeros.
ErrorCode MotControllerWithBuffer_LowLevel::ClearLocked() {
    topBuffer_.Clear();
    NetworkStateManager& manager = NetworkStateManager::GetInstance();
    const uint8_t zeros[kFrameLength] = {};
    const uint32_t pointId = FrameId(motion::kPointFrameApi);
    const uint32_t auxId = FrameId(motion::kAuxPointFrameApi);
    uint64_t stored = 0;

    // Sequence 0 in the point frame tells the device to empty its buffer; the frame stays periodic.
    int pointResult = 0;
    // A nonzero result means that no such frame is stored yet, so it is created with its period;
    // an existing frame only has its data replaced and keeps the period it has.
    if (manager.GetControlFrame(GetCANbus(), pointId, stored) != 0) {
        pointResult = manager.SetControlFrame(GetCANbus(), pointId, motionFramePeriodMs_, kFrameLength, zeros);
    } else {
        pointResult = manager.ChangeControlFrameData(GetCANbus(), pointId, zeros, false);
    }
    int auxResult = 0;
    // The auxiliary frame is zeroed only if it is already being sent; clearing never creates it.
    if (manager.GetControlFrame(GetCANbus(), auxId, stored) == 0) {
        auxResult = manager.ChangeControlFrameData(GetCANbus(), auxId, zeros, false);
    }
    // When both writes fail, the point frame's error is the one recorded.
    if (pointResult != 0 || auxResult != 0) SetLastError(pointResult != 0 ? pointResult : auxResult);
    return error::kOk;
}

// The status is filled in even when the receive fails, so callers must look at the returned code
// before they trust the fields. The zeroed buffer keeps those fields defined in that case.
ErrorCode MotControllerWithBuffer_LowLevel::ReceiveStatusLocked(MotionProfileStatus* status) {
    uint8_t data[kFrameLength] = {};
    uint8_t len = 0;
    const ErrorCode rc = ReceiveFrame(GetCANbus(), FrameId(motion::kMotionProfileStatusApi), data, &len, true);
    *status = motion::DecodeMotionProfileStatus(data);
    return rc;
}

// Moves at most one point from the top buffer into the control frames. Without the expected echo,
// or with nothing queued, the frames stay as they are and go on repeating the current point, so a
// lost frame is made good by the next repeat.
ErrorCode MotControllerWithBuffer_LowLevel::ProcessBufferLocked(const MotionProfileStatus& status) {
    // The device takes the next point only once it has echoed the sequence of the one before.
    const std::optional<motion::TrajectoryPointTopBuffer::OutgoingPoint> next =
        topBuffer_.TakeNextForDevice(status.sequence);
    if (!next) return SetLastError(error::kOk);

    NetworkStateManager& manager = NetworkStateManager::GetInstance();
    const uint32_t pointId = FrameId(motion::kPointFrameApi);
    const uint32_t auxId = FrameId(motion::kAuxPointFrameApi);
    uint64_t stored = 0;
    uint8_t primary[kFrameLength];
    uint8_t auxiliary[kFrameLength];
    motion::PayloadToBytes(next->primary, primary);
    motion::PayloadToBytes(next->auxiliary, auxiliary);

    if (manager.GetControlFrame(GetCANbus(), pointId, stored) == 0) {
        manager.ChangeControlFrameData(GetCANbus(), pointId, primary, false);
    } else {
        manager.SetControlFrame(GetCANbus(), pointId, motionFramePeriodMs_, kFrameLength, primary);
    }

    // The auxiliary frame exists only while points use the auxiliary loop.
    const bool auxStored = manager.GetControlFrame(GetCANbus(), auxId, stored) == 0;
    // The frame is created at the first point that uses the auxiliary loop and updated after that;
    // the first point that does not use it zeroes and removes the frame.
    if (next->useAuxPID) {
        if (auxStored) {
            manager.ChangeControlFrameData(GetCANbus(), auxId, auxiliary, false);
        } else {
            manager.SetControlFrame(GetCANbus(), auxId, motionFramePeriodMs_, kFrameLength, auxiliary);
        }
    } else if (auxStored) {
        const uint8_t zeros[kFrameLength] = {};
        manager.ChangeControlFrameData(GetCANbus(), auxId, zeros, false);
        manager.ClearControlFrame(GetCANbus(), auxId);
    }
    return SetLastError(error::kOk);
}

// ---- Operations ----

void MotControllerWithBuffer_LowLevel::StopMotionProfile() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Later passes do nothing in this state. The thread itself keeps running, so a new
    // StartMotionProfile only has to set the state again.
    state_ = MotionProfileState::kStopped;
    // Nothing is read from the stream any more, so its owner may free it.
    stream_.reset();
    MotController_LowLevel::StopMotionProfile();
}

ErrorCode MotControllerWithBuffer_LowLevel::ClearMotionProfileTrajectories() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return ClearLocked();
}

// Counts only the points still queued on this side; those already in the device are reported as
// btmBufferCnt by GetMotionProfileStatus.
ErrorCode MotControllerWithBuffer_LowLevel::GetMotionProfileTopLevelBufferCount(uint32_t* count) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (count == nullptr) return SetLastError(error::kInvalidParam);
    *count = static_cast<uint32_t>(topBuffer_.Count());
    return SetLastError(error::kOk);
}

ErrorCode MotControllerWithBuffer_LowLevel::PushMotionProfileTrajectory(
    int profileSlotSelect0, int profileSlotSelect1, bool isLastPoint, bool zeroPos, int duration, bool useAuxPID,
    double position, double velocity, double arbFeedFwd, double auxPosition, double auxVelocity, double auxArbFeedFwd) {
    // Built from the arguments alone, so it needs no lock.
    const motion::TrajectoryPoint point =
        motion::MakeTrajectoryPoint(profileSlotSelect0, profileSlotSelect1, isLastPoint, zeroPos, duration, useAuxPID,
                                    position, velocity, arbFeedFwd, auxPosition, auxVelocity, auxArbFeedFwd);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return PushLocked(point);
}

// Unpacks the point so that it goes through MakeTrajectoryPoint like one given by separate
// arguments. Points read from a stream skip that step and are queued as they are.
ErrorCode MotControllerWithBuffer_LowLevel::PushTrajectoryPoint(const motion::TrajectoryPoint& point) {
    return PushMotionProfileTrajectory(static_cast<int>(point.profileSlotSelect0),
                                       static_cast<int>(point.profileSlotSelect1), point.isLastPoint, point.zeroPos,
                                       static_cast<int>(point.timeDur), point.useAuxPID, point.position, point.velocity,
                                       point.arbFeedFwd, point.auxPosition, point.auxVelocity, point.auxArbFeedFwd);
}

ErrorCode MotControllerWithBuffer_LowLevel::ProcessMotionProfileBuffer() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    MotionProfileStatus status;
    // A missing status frame reads as zeros, whose echo of sequence 0 lets the first point out.
    ReceiveStatusLocked(&status);
    return ProcessBufferLocked(status);
}

// Combines two sources: the remaining room and count come from the local top buffer, the rest from
// the device's status frame. Outputs are written even if the frame could not be received, in which
// case the returned code is the sign that the device fields are not real.
ErrorCode MotControllerWithBuffer_LowLevel::GetMotionProfileStatus(uint64_t* topBufferRem, uint64_t* topBufferCnt,
                                                                   uint32_t* btmBufferCnt, bool* hasUnderrun,
                                                                   bool* isUnderrun, bool* activePointValid,
                                                                   bool* isLast, uint32_t* profileSlotSelect0,
                                                                   uint32_t* outputEnable, uint32_t* timeDurMs,
                                                                   uint32_t* profileSlotSelect1) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    MotionProfileStatus status;
    const ErrorCode rc = ReceiveStatusLocked(&status);
    // Lets a caller pass null for values it does not want.
    const auto put = [](auto* out, auto value) {
        if (out != nullptr) *out = value;
    };
    put(topBufferRem, topBuffer_.Remaining());
    put(topBufferCnt, static_cast<uint64_t>(topBuffer_.Count()));
    put(btmBufferCnt, status.btmBufferCnt);
    put(hasUnderrun, status.hasUnderrun);
    put(isUnderrun, status.isUnderrun);
    put(activePointValid, status.activePointValid);
    put(isLast, status.isLast);
    put(profileSlotSelect0, status.profileSlotSelect0);
    put(outputEnable, motion::ReportedOutputEnable(status.outputEnable));
    put(timeDurMs, status.timeDurMs);
    put(profileSlotSelect1, status.profileSlotSelect1);
    return SetLastError(rc);
}

ErrorCode MotControllerWithBuffer_LowLevel::ClearMotionProfileHasUnderrun(int timeoutMs) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return ConfigSetParameterRaw(kParamClearHasUnderrun, 0, 0, 0, timeoutMs);
}

// The new period is stored for frames created later and applied at once to the point frame already
// being sent.
ErrorCode MotControllerWithBuffer_LowLevel::ChangeMotionControlFramePeriod(int periodMs) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    motionFramePeriodMs_ = periodMs;
    NetworkStateManager::GetInstance().ChangeControlFramePeriod(GetCANbus(), FrameId(motion::kPointFrameApi), periodMs);
    streaming_.Wake();  // the thread takes up the new pace at once
    return SetLastError(error::kOk);
}

ErrorCode MotControllerWithBuffer_LowLevel::ConfigMotionProfileTrajectoryPeriod(int baseMs, int timeoutMs) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return ConfigSetParameterRaw(kParamTrajectoryBasePeriod, baseMs, 0, 0, timeoutMs);
}

ErrorCode MotControllerWithBuffer_LowLevel::ConfigMotionProfileTrajectoryInterpolationEnable(bool enable,
                                                                                             int timeoutMs) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return ConfigSetParameterRaw(kParamTrajectoryInterpolation, enable ? 1 : 0, 0, 0, timeoutMs);
}

ErrorCode MotControllerWithBuffer_LowLevel::SetMotionProfileTopLevelBufferCapacity(uint32_t capacity) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    topBuffer_.SetCapacity(capacity);
    return SetLastError(error::kOk);
}

ErrorCode MotControllerWithBuffer_LowLevel::IsMotionProfileTopLevelBufferFull(bool* full) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (full == nullptr) return SetLastError(error::kInvalidParam);
    *full = topBuffer_.IsFull();
    return SetLastError(error::kOk);
}

// Replaces whatever profile was active. The lock is held throughout, so the thread cannot run a
// pass between these steps and sees the new stream, cleared buffer, state and lastOutput_
// together.
ErrorCode MotControllerWithBuffer_LowLevel::StartMotionProfile(PointStream stream, uint32_t minBufferedPts,
                                                               int controlMode) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!IsMotionProfileMode(controlMode) || !stream) return SetLastError(error::kInvalidParam);

    stream_ = std::move(stream);
    minBufferedPts_ = minBufferedPts;
    controlMode_ = controlMode;
    // A value left from the previous profile could make the filling state take the new one as
    // complete too early.
    lastPointPulled_ = false;
    stream_->Rewind();
    // Old points must go before the stream is read, or they would be played ahead of the new
    // profile.
    ClearLocked();
    ClearMotionProfileHasUnderrun(0);
    state_ = MotionProfileState::kWaitingForEmptyDevice;
    EnsureStreamingLocked();

    // Already in this mode: hold the present point rather than let the motor go while the device
    // buffer is emptied and refilled.
    lastOutput_ = controlMode == GetAppliedMode() ? MotionProfileOutput::kHold : MotionProfileOutput::kDisable;
    // Only negative codes count as failure; a positive one is returned as kOk.
    const ErrorCode setResult = Set(controlMode, 0, static_cast<double>(lastOutput_), 0);
    // The profile cannot run when the control frame could not be written: say so.
    return setResult < 0 ? setResult : error::kOk;
}

// Reads false again after StopMotionProfile, even for a profile that had reached its end, because
// the state is then kStopped.
ErrorCode MotControllerWithBuffer_LowLevel::IsMotionProfileFinished(bool* finished) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (finished == nullptr) return error::kInvalidParam;
    *finished = state_ == MotionProfileState::kFinished;
    return error::kOk;
}

MotionProfileState MotControllerWithBuffer_LowLevel::GetMotionProfileState() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return state_;
}

int MotControllerWithBuffer_LowLevel::GetMotionProfileSequence() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return topBuffer_.Sequence();
}

// Tells whether the thread is running, not whether a profile is: it stays true after a profile has
// finished or been stopped.
bool MotControllerWithBuffer_LowLevel::IsStreaming() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return streaming_.IsRunning();
}

}  // namespace zorv::aldrith::motorcontrol::lowlevel
