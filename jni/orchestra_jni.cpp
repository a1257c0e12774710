// com.zorv.aldrith.music.OrchestraJNI: each native forwards to its c_Orchestra_* function.

#include "com_zorv_aldrith_music_OrchestraJNI.h"
#include "jni/jni_call.h"
#include "zorv_aldrith/orchestra.h"

using namespace zorv::aldrith::jni;

namespace {

// The origin goes into each Code call below together with the handle and a label, so the error
// path has c_Orchestra_GetDescription for telling which orchestra a failure came from. Creation
// and the two readers work without it.
constexpr Origin kOrchestra{c_Orchestra_GetDescription, nullptr};

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_com_zorv_aldrith_music_OrchestraJNI_JNI_1new_1Orchestra(JNIEnv*, jclass) {
    // The new object's pointer travels to Java as a jlong. Java has to pass the same value back to
    // the other natives, where ToHandle turns it into a pointer again, and at the end to the
    // destroy native.
    return Forward([] { return FromHandle(c_Orchestra_Create0()); });
}

// The orchestra is gone before the error path describes it: a failure carries the empty origin.
JNIEXPORT jint JNICALL Java_com_zorv_aldrith_music_OrchestraJNI_JNI_1destroy_1Orchestra(JNIEnv* env, jclass,
                                                                                        jlong h) {
    return Code(env, kOrchestra, h, "Destructor", [&] { return c_Orchestra_Destroy(ToHandle(h)); });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_music_OrchestraJNI_JNI_1LoadMusic(JNIEnv* env, jclass, jlong h,
                                                                               jstring path) {
    return Code(env, kOrchestra, h, "LoadMusic", [&] {
        // The load runs inside the WithUtf callback, so p is used nowhere outside it. The C
        // function's code passes out through both lambdas to Code.
        return WithUtf(env, path, [&](const char* p) { return c_Orchestra_LoadMusic(ToHandle(h), p); });
    });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_music_OrchestraJNI_JNI_1Play(JNIEnv* env, jclass, jlong h) {
    return Code(env, kOrchestra, h, "Play", [&] { return c_Orchestra_Play(ToHandle(h)); });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_music_OrchestraJNI_JNI_1Stop(JNIEnv* env, jclass, jlong h) {
    return Code(env, kOrchestra, h, "Stop", [&] { return c_Orchestra_Stop(ToHandle(h)); });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_music_OrchestraJNI_JNI_1Pause(JNIEnv* env, jclass, jlong h) {
    return Code(env, kOrchestra, h, "Pause", [&] { return c_Orchestra_Pause(ToHandle(h)); });
}

// The two readers never log on the Java side (the C function still records its own failure).
JNIEXPORT jboolean JNICALL Java_com_zorv_aldrith_music_OrchestraJNI_JNI_1IsPlaying(JNIEnv*, jclass, jlong h) {
    // The start value matters: if the C function writes nothing, Java reads false. The code from
    // Guarded is dropped, so false can mean either not playing or a failed read.
    bool playing = false;
    Guarded([&] { return c_Orchestra_IsPlaying(ToHandle(h), &playing); });
    return playing ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_music_OrchestraJNI_JNI_1GetCurrentTime(JNIEnv*, jclass, jlong h) {
    // As with IsPlaying, 0 is both a possible time and the answer when nothing was written.
    int32_t timeMs = 0;
    Guarded([&] { return c_Orchestra_GetCurrentTime(ToHandle(h), &timeMs); });
    return timeMs;
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_music_OrchestraJNI_JNI_1ClearInstruments(JNIEnv* env, jclass,
                                                                                      jlong h) {
    return Code(env, kOrchestra, h, "ClearInstruments", [&] { return c_Orchestra_ClearInstruments(ToHandle(h)); });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_music_OrchestraJNI_JNI_1AddInstrument(JNIEnv* env, jclass, jlong h,
                                                                                   jlong instrument) {
    // Both handles are jlong in Java and go through the same ToHandle, so swapped arguments would
    // still compile. A failure is reported against the orchestra h, not the instrument.
    return Code(env, kOrchestra, h, "AddInstrument",
                [&] { return c_Orchestra_AddInstrument(ToHandle(h), ToHandle(instrument)); });
}

// An orchestra's description is fixed: the two description methods do nothing.
JNIEXPORT jint JNICALL Java_com_zorv_aldrith_music_OrchestraJNI_JNI_1GetDescription(JNIEnv*, jclass, jlong) {
    // The handle is not looked at, so even a zero or destroyed one gives 0.
    return 0;
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_music_OrchestraJNI_JNI_1SetDescription(JNIEnv*, jclass, jlong,
                                                                                    jstring) {
    return 0;
}

}  // extern "C"
