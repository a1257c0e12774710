// com.zorv.aldrith.unmanaged.UnmanagedJNI: the library-wide functions; forwards, never logged.

#include "com_zorv_aldrith_unmanaged_UnmanagedJNI.h"
#include "jni/jni_call.h"
#include "zorv_aldrith/diagnostics.h"
#include "zorv_aldrith/global.h"

using namespace zorv::aldrith::jni;

extern "C" {

// The _1 in the exported name is JNI's escape for an underscore, so the Java method is
// JNI_FeedEnable. The JVM finds the function by this exact symbol; renaming one side alone still
// builds but fails when Java calls it.
JNIEXPORT void JNICALL Java_com_zorv_aldrith_unmanaged_UnmanagedJNI_JNI_1FeedEnable(JNIEnv*, jclass, jint timeoutMs) {
    Forward([&] { c_FeedEnable(timeoutMs); });
}

JNIEXPORT jboolean JNICALL Java_com_zorv_aldrith_unmanaged_UnmanagedJNI_JNI_1GetEnableState(JNIEnv*, jclass) {
    return Forward([&] { return c_GetEnableState(); });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_unmanaged_UnmanagedJNI_JNI_1GetAldrithVersion(JNIEnv*, jclass) {
    return Forward([&] { return c_GetAldrithVersion(); });
}

JNIEXPORT jlong JNICALL Java_com_zorv_aldrith_unmanaged_UnmanagedJNI_JNI_1LoadAldrith(JNIEnv*, jclass) {
    // Java has no pointer type, so the handle crosses as a 64-bit jlong made by FromHandle.
    return Forward([&] { return FromHandle(c_LoadAldrith()); });
}

JNIEXPORT void JNICALL Java_com_zorv_aldrith_unmanaged_UnmanagedJNI_JNI_1SetAldrithDiagnosticsStartTime(JNIEnv*, jclass,
                                                                                                        jint seconds) {
    Forward([&] { c_SetAldrithDiagnosticsStartTime(seconds); });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_unmanaged_UnmanagedJNI_JNI_1IoControl(JNIEnv*, jclass, jint operation,
                                                                                   jlong value) {
    // Neither argument is checked or interpreted here, and the integer from c_IoControl goes back
    // to Java as the method's result.
    return Forward([&] { return c_IoControl(operation, value); });
}

}  // extern "C"
