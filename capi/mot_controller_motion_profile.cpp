// Motor-controller motion profile: the top-level buffer, its points, the streamed start and the
// profile's status.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>

#include "capi/buff_traj_point_stream.h"
#include "capi/call_without_throw.h"
#include "capi/mot_controller_registry.h"
#include "zorv_aldrith/mot_controller.h"

namespace zorv::aldrith::capi {
namespace {

// A device output whose type differs from the caller's (uint32 count vs int, uint64 size vs size_t):
// the device writes a local of its own type and the caller's output receives the value afterwards,
// saturated at the caller's type's maximum. A null caller output stays null for the device.
template <typename Device, typename Caller>
class ConvertedOutput {
public:
    explicit ConvertedOutput(Caller* out) : out_(out) {}
    Device* get() { return out_ ? &value_ : nullptr; }
    void Deliver() const {
        if (out_ == nullptr) return;
        if constexpr (std::is_same_v<Device, Caller>) {
            *out_ = value_;
        } else {
            static_assert(std::is_unsigned_v<Device>, "the device's counts and fields are unsigned");
            constexpr Caller kMax = std::numeric_limits<Caller>::max();
            *out_ = std::cmp_greater(value_, kMax) ? kMax : static_cast<Caller>(value_);
        }
    }

private:
    Caller* out_;
    Device value_{};
};

}  // namespace
}  // namespace zorv::aldrith::capi

using zorv::aldrith::capi::ConvertedOutput;
using zorv::aldrith::capi::MotControllers;
using Mc = zorv::aldrith::capi::MotControllerObject;

extern "C" {

ZA_API int32_t c_MotController_ClearMotionProfileTrajectories(void* handle) {
    return MotControllers().Call(handle, "ClearMotionProfileTrajectories",
                                 [](Mc& m) { return m.ClearMotionProfileTrajectories(); });
}

ZA_API int32_t c_MotController_GetMotionProfileTopLevelBufferCount(void* handle, int32_t* count) {
    return MotControllers().Call(
        handle, "GetMotionProfileTopLevelBufferCount",
        [&](Mc& m) {
            ConvertedOutput<uint32_t, int32_t> out(count);
            const auto code = m.GetMotionProfileTopLevelBufferCount(out.get());
            out.Deliver();
            return code;
        },
        count);
}

// The first point and status forms were never implemented; the handle is still checked under its
// device mutex, so an unknown handle answers -601 as everywhere else.
ZA_API int32_t c_MotController_PushMotionProfileTrajectory(void* handle, int32_t, bool, bool) {
    return MotControllers().Call(handle, "PushMotionProfileTrajectory",
                                 [](Mc&) { return zorv::aldrith::error::kNotImplemented; });
}

ZA_API int32_t c_MotController_PushMotionProfileTrajectory_2(void* handle, int32_t profileSlotSelect0,
                                                             int32_t profileSlotSelect1, bool isLastPoint, bool zeroPos,
                                                             int32_t duration, double position, double velocity,
                                                             double auxPosition) {
    return MotControllers().Call(handle, "PushMotionProfileTrajectory", [&](Mc& m) {
        if (!zorv::aldrith::capi::AllFinite(position, velocity, auxPosition)) return zorv::aldrith::error::kInvalidParam;
        return m.PushMotionProfileTrajectory(profileSlotSelect0, profileSlotSelect1, isLastPoint, zeroPos, duration,
                                             false, position, velocity, 0.0, auxPosition, 0.0, 0.0);
    });
}

ZA_API int32_t c_MotController_PushMotionProfileTrajectory_3(void* handle, int32_t profileSlotSelect0,
                                                             int32_t profileSlotSelect1, bool isLastPoint, bool zeroPos,
                                                             int32_t duration, bool useAuxPID, double position,
                                                             double velocity, double arbFeedFwd, double auxPosition,
                                                             double auxVelocity, double auxArbFeedFwd) {
    return MotControllers().Call(handle, "PushMotionProfileTrajectory", [&](Mc& m) {
        if (!zorv::aldrith::capi::AllFinite(position, velocity, arbFeedFwd, auxPosition, auxVelocity, auxArbFeedFwd)) {
            return zorv::aldrith::error::kInvalidParam;
        }
        return m.PushMotionProfileTrajectory(profileSlotSelect0, profileSlotSelect1, isLastPoint, zeroPos, duration,
                                             useAuxPID, position, velocity, arbFeedFwd, auxPosition, auxVelocity,
                                             auxArbFeedFwd);
    });
}

// The stream is looked up (and shared) before the motor controller's mutex is taken, so no lock of
// the stream registry is ever held with it. The controller keeps its share while it streams, so the
// stream's handle may be destroyed meanwhile. A negative minimum means no minimum: converted as it
// stands it would be a count the device buffer never reaches, and the profile would never run.
ZA_API int32_t c_MotController_StartMotionProfile(void* handle, void* pointStreamHandle, int32_t minBufferedPts,
                                                  int32_t controlMode) {
    std::shared_ptr<zorv::aldrith::motion::BuffTrajPointStream_LowLevel> stream;
    const int32_t found = zorv::aldrith::capi::CallWithoutThrow(zorv::aldrith::capi::kUnexpectedException, [&] {
        return zorv::aldrith::capi::ShareTrajectoryPointStream(pointStreamHandle, &stream);
    });
    if (found != zorv::aldrith::error::kOk) {
        MotControllers().Log(handle, "StartMotionProfile", found);
        return found;
    }
    const auto minimum = static_cast<uint32_t>(minBufferedPts < 0 ? 0 : minBufferedPts);
    return MotControllers().Call(handle, "StartMotionProfile",
                                 [&](Mc& m) { return m.StartMotionProfile(stream, minimum, controlMode); });
}

ZA_API int32_t c_MotController_IsMotionProfileTopLevelBufferFull(void* handle, bool* isFull) {
    return MotControllers().Call(
        handle, "IsMotionProfileTopLevelBufferFull", [&](Mc& m) { return m.IsMotionProfileTopLevelBufferFull(isFull); },
        isFull);
}

ZA_API int32_t c_MotController_IsMotionProfileFinished(void* handle, bool* finished) {
    return MotControllers().Call(
        handle, "IsMotionProfileComplete", [&](Mc& m) { return m.IsMotionProfileFinished(finished); }, finished);
}

ZA_API int32_t c_MotController_ProcessMotionProfileBuffer(void* handle) {
    return MotControllers().Call(handle, "ProcessMotionProfileBuffer",
                                 [](Mc& m) { return m.ProcessMotionProfileBuffer(); });
}

ZA_API int32_t c_MotController_GetMotionProfileStatus(void* handle, size_t*, size_t*, int32_t*, bool*, bool*, bool*,
                                                      bool*, int32_t*, int32_t*) {
    return MotControllers().Call(handle, "GetMotionProfileStatus",
                                 [](Mc&) { return zorv::aldrith::error::kNotImplemented; });
}

// The device's outputs are written whatever its code (decoded from zeros when no status arrived).
ZA_API int32_t c_MotController_GetMotionProfileStatus_2(void* handle, size_t* topBufferRem, size_t* topBufferCnt,
                                                        int32_t* btmBufferCnt, bool* hasUnderrun, bool* isUnderrun,
                                                        bool* activePointValid, bool* isLast,
                                                        int32_t* profileSlotSelect0, int32_t* outputEnable,
                                                        int32_t* timeDurMs, int32_t* profileSlotSelect1) {
    return MotControllers().Call(handle, "GetMotionProfileStatus", [&](Mc& m) {
        ConvertedOutput<uint64_t, size_t> rem(topBufferRem), cnt(topBufferCnt);
        ConvertedOutput<uint32_t, int32_t> btm(btmBufferCnt), slot0(profileSlotSelect0), output(outputEnable),
            duration(timeDurMs), slot1(profileSlotSelect1);
        const auto code =
            m.GetMotionProfileStatus(rem.get(), cnt.get(), btm.get(), hasUnderrun, isUnderrun, activePointValid, isLast,
                                     slot0.get(), output.get(), duration.get(), slot1.get());
        for (const auto* out : {&btm, &slot0, &output, &duration, &slot1}) out->Deliver();
        rem.Deliver();
        cnt.Deliver();
        return code;
    }, topBufferRem, topBufferCnt, btmBufferCnt, hasUnderrun, isUnderrun, activePointValid, isLast, profileSlotSelect0,
       outputEnable, timeDurMs, profileSlotSelect1);
}

ZA_API int32_t c_MotController_ClearMotionProfileHasUnderrun(void* handle, int32_t timeoutMs) {
    return MotControllers().Call(handle, "ClearMotionProfileHasUnderrun",
                                 [&](Mc& m) { return m.ClearMotionProfileHasUnderrun(timeoutMs); });
}

ZA_API int32_t c_MotController_ChangeMotionControlFramePeriod(void* handle, int32_t periodMs) {
    return MotControllers().Call(handle, "ChangeMotionControlFramePeriod",
                                 [&](Mc& m) { return m.ChangeMotionControlFramePeriod(periodMs); });
}

ZA_API int32_t c_MotController_ConfigMotionProfileTrajectoryPeriod(void* handle, int32_t basePeriodMs,
                                                                   int32_t timeoutMs) {
    return MotControllers().Call(handle, "ConfigMotionProfileTrajectoryPeriod",
                                 [&](Mc& m) { return m.ConfigMotionProfileTrajectoryPeriod(basePeriodMs, timeoutMs); });
}

ZA_API int32_t c_MotController_ConfigMotionProfileTrajectoryInterpolationEnable(void* handle, bool enable,
                                                                                int32_t timeoutMs) {
    return MotControllers().Call(handle, "ConfigMotionProfileTrajectoryInterpolationEnable", [&](Mc& m) {
        return m.ConfigMotionProfileTrajectoryInterpolationEnable(enable, timeoutMs);
    });
}

}  // extern "C"
