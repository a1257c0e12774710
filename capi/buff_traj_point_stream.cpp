/*
 * Exports trajectory point streams to C through a handle family whose registered object is a
 * shared reference to a stream, not the stream itself. Clear and Write find that reference and act
 * on the stream under the handle's device lock. ShareTrajectoryPointStream copies the reference
 * for other C++ code, which can then read without going through the handle again. Destroying a
 * handle drops one reference, and the stream itself goes with the last one.
 */
#include "capi/buff_traj_point_stream.h"

#include <memory>
#include <new>
#include <optional>

#include "capi/family.h"
#include "platform/console_print.h"
#include "zorv_aldrith/buff_traj_point_stream.h"

namespace zorv::aldrith::capi {
namespace {

using motion::BuffTrajPointStream_LowLevel;
using motion::TrajectoryPoint;

// The registry owns one shared reference per handle; motor controllers streaming from a stream hold
// the others, so the handle is the address of that reference, not of the stream.
using StreamRef = std::shared_ptr<BuffTrajPointStream_LowLevel>;

// A stream is no CAN device: every record of this family carries this fixed origin.
constexpr char kLogOrigin[] = "Buffer Trajectory Point Stream";

// Ignores the handle, so even a record about an unknown handle carries the fixed origin. With no
// capacity, both buffer and length stay untouched.
int32_t DescribeStream(void*, char* buffer, int32_t capacity, size_t* length) {
    if (capacity <= 0) return error::kOk;
    const size_t written = platform::CopyStringToCharBuffer(buffer, static_cast<size_t>(capacity), kLogOrigin);
    if (length) *length = written;
    return error::kOk;
}

// Streams stay registered across the library stop: no destroy-all slot.
struct StreamTraits {
    using Object = StreamRef;
    static constexpr std::optional<DestroyAllFamily> kDestroyAll = std::nullopt;
    static int32_t Describe(void* handle, char* buffer, int32_t capacity, size_t* length) {
        return DescribeStream(handle, buffer, capacity, length);
    }
};

Family<StreamTraits>& Streams() { return Family<StreamTraits>::Instance(); }

}  // namespace

ErrorCode ShareTrajectoryPointStream(void* handle, std::shared_ptr<BuffTrajPointStream_LowLevel>* out) {
    if (out == nullptr) return error::kInvalidParam;
    StreamRef shared;
    // The copy is made under the device lock, so a concurrent Destroy comes either before it and
    // gives -601, or after it and leaves the copy holding the stream.
    const ErrorCode code = Streams().With(handle, "Lookup", [&](StreamRef& stream) {
        shared = stream;
        return error::kOk;
    });
    // Assigned after the device lock is released: whatever *out held before is let go here, and
    // that may destroy another stream.
    if (code == error::kOk) *out = std::move(shared);
    return code;
}

}  // namespace zorv::aldrith::capi

using zorv::aldrith::ErrorCode;
using zorv::aldrith::capi::StreamRef;
using zorv::aldrith::capi::Streams;
using zorv::aldrith::motion::BuffTrajPointStream_LowLevel;
using zorv::aldrith::motion::TrajectoryPoint;
namespace error = zorv::aldrith::error;

extern "C" {

ZA_API void* c_BuffTrajPointStream_Create1(void) {
    return Streams().Create("Create1", [](zorv::aldrith::capi::DeviceLock&) {
        return std::make_unique<StreamRef>(std::make_shared<BuffTrajPointStream_LowLevel>());
    });
}

// Frees the stream only if no one else holds a reference; a holder from ShareTrajectoryPointStream
// can go on reading.
ZA_API int32_t c_BuffTrajPointStream_Destroy(void* handle) { return Streams().Destroy(handle); }

ZA_API void c_BuffTrajPointStream_DestroyAll(void) { Streams().DestroyAll(); }

ZA_API int32_t c_BuffTrajPointStream_Lookup(void* handle, void** stream) {
    // The handle is checked before the out pointer, so a dead handle with a null pointer answers
    // -601, not -2. Neither is logged.
    const ErrorCode code = Streams().With(handle, "Lookup", [](StreamRef&) { return error::kOk; });
    if (code != error::kOk) return code;
    if (stream == nullptr) return error::kInvalidParam;
    *stream = handle;
    return error::kOk;
}

ZA_API int32_t c_BuffTrajPointStream_Clear(void* handle) {
    return Streams().CallVoid(handle, "Clear", [](StreamRef& stream) { stream->Clear(); });
}

ZA_API int32_t c_BuffTrajPointStream_Write(void* handle, int32_t profileSlotSelect0, int32_t profileSlotSelect1,
                                           bool isLastPoint, bool zeroPos, int32_t duration, bool useAuxPID,
                                           double position, double velocity, double arbFeedFwd, double auxPosition,
                                           double auxVelocity, double auxArbFeedFwd) {
    const TrajectoryPoint point = zorv::aldrith::motion::MakeTrajectoryPoint(
        profileSlotSelect0, profileSlotSelect1, isLastPoint, zeroPos, duration, useAuxPID, position, velocity,
        arbFeedFwd, auxPosition, auxVelocity, auxArbFeedFwd);
    // The point was built before the lock was taken, so the lock covers only the write. The result
    // is 0 once the operation has run without throwing.
    return Streams().CallVoid(handle, "Write", [&](StreamRef& stream) { stream->Write(point); });
}

}  // extern "C"
