#pragma once

// The motor controller with a buffered motion profile: a host-side (top-level) buffer of encoded
// trajectory points, handed to the device's own small buffer one point per handshake, and a
// streaming thread that feeds the buffer from a point stream and walks the profile through its
// states (wait for the device to be empty, fill it, run, finish and hold).
//
// Handshake: the point frame (api::kMotionProfilePoint, plus kMotionProfileAuxPoint for points that
// use the auxiliary loop) carries a sequence 1 -> 2 -> 3 -> 1; the device echoes the sequence of the
// last point it took in the motion-profile status frame (kStatusMotionProfile), and only then is the
// next point handed over. Sequence 0 after a clear tells the device to empty its buffer.
//
// Locking: one recursive mutex, OperationMutex(), serialises everything done to this object — the
// C API's calls and the streaming thread's passes. The C API hands in its per-handle device lock as
// that mutex and holds it around every call, so base-class operations such as the control-frame
// editors and the parameter protocol never run concurrently with a streaming pass.
// Code that calls this object directly, outside the registry, while a profile streams, must hold it
// too. It is recursive because a start clears and pushes, and the registry already holds it when an
// operation of this class takes it again.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "lowlevel/mot_controller_lowlevel.h"
#include "lowlevel/motion_profile_wire.h"
#include "lowlevel/trajectory_point_stream.h"
#include "lowlevel/trajectory_point_top_buffer.h"
#include "platform/worker.h"

namespace zorv::aldrith::motorcontrol::lowlevel {

// Where a started profile is.
enum class MotionProfileState : int {
    kNeverStarted = -1,
    kStopped = -2,
    kWaitingForEmptyDevice = 0,
    kFilling = 1,
    kRunning = 2,   // output enable
    kFinished = 3,  // the device runs the last point; output hold
};

class MotControllerWithBuffer_LowLevel final : public MotController_LowLevel {
public:
    using PointStream = std::shared_ptr<motion::ITrajectoryPointStream>;

    // Config parameters of the device's buffer.
    static constexpr int kParamClearHasUnderrun = 119;
    static constexpr int kParamTrajectoryBasePeriod = 120;
    static constexpr int kParamTrajectoryInterpolation = 121;

    // operationMutex: the lock to serialise on (it must outlive the object); null uses an own one.
    MotControllerWithBuffer_LowLevel(uint32_t baseArbId, bool zdKind, bool isPellan, const std::string& model,
                                     const std::string& canbus, std::recursive_mutex* operationMutex = nullptr);
    // Stops and joins the streaming thread before the base withdraws the frames.
    ~MotControllerWithBuffer_LowLevel() override;

    // The lock of every operation on this object (see the file comment).
    std::recursive_mutex& OperationMutex() const { return mutex_; }

    // ---- Motion-profile operations ----
    // The streaming thread stops moving points; the buffers keep theirs.
    void StopMotionProfile() override;
    // Empties the top-level buffer and tells the device to empty its own; 0.
    virtual ErrorCode ClearMotionProfileTrajectories();
    virtual ErrorCode GetMotionProfileTopLevelBufferCount(uint32_t* count);
    // 0; 6 when the top-level buffer is full (nothing appended); -2 when a slot or a field had to be
    // clamped (the clamped point is appended).
    virtual ErrorCode PushMotionProfileTrajectory(int profileSlotSelect0, int profileSlotSelect1, bool isLastPoint,
                                                  bool zeroPos, int duration, bool useAuxPID, double position,
                                                  double velocity, double arbFeedFwd, double auxPosition,
                                                  double auxVelocity, double auxArbFeedFwd);
    // Reads the device's status frame and hands over the next point when the device is ready for it.
    virtual ErrorCode ProcessMotionProfileBuffer();
    // Any output may be null. The receive code of the status frame (outputs decoded from zeros
    // when it is missing).
    virtual ErrorCode GetMotionProfileStatus(uint64_t* topBufferRem, uint64_t* topBufferCnt, uint32_t* btmBufferCnt,
                                             bool* hasUnderrun, bool* isUnderrun, bool* activePointValid, bool* isLast,
                                             uint32_t* profileSlotSelect0, uint32_t* outputEnable, uint32_t* timeDurMs,
                                             uint32_t* profileSlotSelect1);
    virtual ErrorCode ClearMotionProfileHasUnderrun(int timeoutMs);
    // The period of the point frame, and of the streaming thread's passes (half of it).
    virtual ErrorCode ChangeMotionControlFramePeriod(int periodMs);
    virtual ErrorCode ConfigMotionProfileTrajectoryPeriod(int baseMs, int timeoutMs);
    virtual ErrorCode ConfigMotionProfileTrajectoryInterpolationEnable(bool enable, int timeoutMs);
    virtual ErrorCode SetMotionProfileTopLevelBufferCapacity(uint32_t capacity);
    virtual ErrorCode IsMotionProfileTopLevelBufferFull(bool* full);

    // Streams `stream` from its first point: control mode 6 or 10, else -2 and nothing changes; a
    // null stream is -2 too. The object keeps its reference to the stream until it is stopped or
    // started again, so the stream may be destroyed meanwhile by its owner.
    ErrorCode StartMotionProfile(PointStream stream, uint32_t minBufferedPts, int controlMode);
    ErrorCode IsMotionProfileFinished(bool* finished);
    ErrorCode PushTrajectoryPoint(const motion::TrajectoryPoint& point);

    MotionProfileState GetMotionProfileState() const;
    // The handshake sequence of the last point handed over (-1 before the first clear).
    int GetMotionProfileSequence() const;
    // True once the streaming thread runs.
    bool IsStreaming() const;

private:
    // The helpers below expect mutex_ held.
    ErrorCode PushLocked(const motion::TrajectoryPoint& point);
    ErrorCode ClearLocked();
    void EnsureStreamingLocked();
    // Receives the status frame into *status; the receive code.
    ErrorCode ReceiveStatusLocked(motion::MotionProfileStatus* status);
    ErrorCode ProcessBufferLocked(const motion::MotionProfileStatus& status);
    // Moves one point from the stream into the top-level buffer when there is room for it.
    void PullOnePointLocked();
    void SetOutputLocked(motion::MotionProfileOutput output);
    void StreamingPassLocked();

    void StreamingLoop();
    // Half the point-frame period, the pause between two passes of the streaming thread.
    std::chrono::microseconds PassInterval() const;

    std::recursive_mutex ownMutex_;  // used when no operation mutex is handed in
    std::recursive_mutex& mutex_;

    motion::TrajectoryPointTopBuffer topBuffer_;
    PointStream stream_;
    uint32_t minBufferedPts_ = 0;
    MotionProfileState state_ = MotionProfileState::kNeverStarted;
    motion::MotionProfileOutput lastOutput_ = motion::MotionProfileOutput::kDisable;
    int controlMode_ = control_mode::kMotionProfile;
    // The stream gave the point that ends the profile: once the device holds every point, nothing
    // more is coming and the profile may run even below minBufferedPts.
    bool lastPointPulled_ = false;
    int motionFramePeriodMs_ = kDefaultControlFramePeriodMs;

    // Last: the thread uses every member above. It takes mutex_ for its passes, never while it waits.
    platform::Worker streaming_;
};

}  // namespace zorv::aldrith::motorcontrol::lowlevel
