#ifndef ZORV_ALDRITH_BUFF_TRAJ_POINT_STREAM_H
#define ZORV_ALDRITH_BUFF_TRAJ_POINT_STREAM_H

/* Trajectory-point streams: lists of motion-profile points that a motor controller streams into its
 * motion-profile buffer. A stream handle stays valid from its create call until its destroy call;
 * every function answers -601 for any other handle. Destroying a stream that a motor controller is
 * streaming from is safe: the controller keeps the points it was given. */

#include <stdbool.h>
#include <stdint.h>

#include "zorv_aldrith/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A new, empty stream. Returns NULL only when memory ran out. */
ZA_API void* c_BuffTrajPointStream_Create1(void);

/* 0, or -601 for an unknown handle. Not logged. */
ZA_API int32_t c_BuffTrajPointStream_Destroy(void* handle);

/* Destroys every stream, in ascending handle order. */
ZA_API void c_BuffTrajPointStream_DestroyAll(void);

/* Writes the handle into *stream when it is registered: 0; -601 for an unknown handle (stream
 * untouched); -2 when stream is NULL. Not logged. */
ZA_API int32_t c_BuffTrajPointStream_Lookup(void* handle, void** stream);

/* Empties the stream. Its read position is kept: points written afterwards are read from there until
 * the stream is rewound (starting a motion profile rewinds it). 0, or -601 (logged). */
ZA_API int32_t c_BuffTrajPointStream_Clear(void* handle);

/* Appends one point; the stream grows without a limit. 0, or -601 (logged). */
ZA_API int32_t c_BuffTrajPointStream_Write(void* handle, int32_t profileSlotSelect0, int32_t profileSlotSelect1,
                                           bool isLastPoint, bool zeroPos, int32_t duration, bool useAuxPID,
                                           double position, double velocity, double arbFeedFwd, double auxPosition,
                                           double auxVelocity, double auxArbFeedFwd);

#ifdef __cplusplus
}
#endif

#endif
