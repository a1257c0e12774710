// com.zorv.aldrith.motion.BuffTrajPointStreamJNI: each native forwards to its c_BuffTrajPointStream_*
// function. Streams have no description: failures carry a fixed origin.

#include "com_zorv_aldrith_motion_BuffTrajPointStreamJNI.h"
#include "jni/jni_call.h"
#include "zorv_aldrith/buff_traj_point_stream.h"

using namespace zorv::aldrith::jni;

namespace {

// Lets Java create a trajectory point stream, write points into it, clear it and destroy it
// through an opaque jlong handle. Create1 yields the handle and the natives that work on one
// stream turn it back with ToHandle, so Java must keep it unchanged between calls. Their result
// codes pass through Code together with this origin, which holds a text where a description
// function could stand.
constexpr Origin kStream{nullptr, "Buffer Trajectory Point Stream"};

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_com_zorv_aldrith_motion_BuffTrajPointStreamJNI_Create1(JNIEnv*, jclass) {
    return Forward([] { return FromHandle(c_BuffTrajPointStream_Create1()); });
}

JNIEXPORT void JNICALL Java_com_zorv_aldrith_motion_BuffTrajPointStreamJNI_DestroyAll(JNIEnv*, jclass) {
    Forward([] { c_BuffTrajPointStream_DestroyAll(); });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_motion_BuffTrajPointStreamJNI_Destroy(JNIEnv* env, jclass, jlong h) {
    return Code(env, kStream, h, "Destroy", [&] { return c_BuffTrajPointStream_Destroy(ToHandle(h)); });
}

// Labelled "Destroy" as well: the stream binding has always logged a failed clear under that label.
JNIEXPORT jint JNICALL Java_com_zorv_aldrith_motion_BuffTrajPointStreamJNI_Clear(JNIEnv* env, jclass, jlong h) {
    return Code(env, kStream, h, "Destroy", [&] { return c_BuffTrajPointStream_Clear(ToHandle(h)); });
}

// The three jboolean flags go through ToBool because jboolean is an integer type, not bool. Keep
// the argument order in step with the C function: the six doubles in a row, or the two slot
// numbers, could be swapped without a compile error.
JNIEXPORT jint JNICALL Java_com_zorv_aldrith_motion_BuffTrajPointStreamJNI_Write(
    JNIEnv* env, jclass, jlong h, jint profileSlotSelect0, jint profileSlotSelect1, jboolean isLastPoint,
    jboolean zeroPos, jint duration, jboolean useAuxPID, jdouble position, jdouble velocity, jdouble arbFeedFwd,
    jdouble auxPosition, jdouble auxVelocity, jdouble auxArbFeedFwd) {
    return Code(env, kStream, h, "Write", [&] {
        return c_BuffTrajPointStream_Write(ToHandle(h), profileSlotSelect0, profileSlotSelect1, ToBool(isLastPoint),
                                           ToBool(zeroPos), duration, ToBool(useAuxPID), position, velocity,
                                           arbFeedFwd, auxPosition, auxVelocity, auxArbFeedFwd);
    });
}

}  // extern "C"
