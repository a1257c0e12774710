// com.zorv.aldrith.platform.PlatformJNI: the simulated devices; forwards, never logged.

#include "com_zorv_aldrith_platform_PlatformJNI.h"
#include "jni/jni_call.h"
#include "zorv_aldrith/sim.h"

using namespace zorv::aldrith::jni;

extern "C" {

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_platform_PlatformJNI_JNI_1SimCreate(JNIEnv*, jclass, jint type,
                                                                                 jint deviceNumber) {
    return Forward([&] { return c_SimCreate(type, deviceNumber); });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_platform_PlatformJNI_JNI_1SimDestroy(JNIEnv*, jclass, jint type,
                                                                                  jint deviceNumber) {
    return Forward([&] { return c_SimDestroy(type, deviceNumber); });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_platform_PlatformJNI_JNI_1SimDestroyAll(JNIEnv*, jclass) {
    return Forward([&] { return c_SimDestroyAll(); });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_platform_PlatformJNI_JNI_1SimSetPhysicsInput(JNIEnv* env, jclass,
                                                                                          jint type, jint deviceNumber,
                                                                                          jstring name, jdouble value) {
    return Guarded([&] {
        return WithUtf(env, name, [&](const char* n) { return c_SimSetPhysicsInput(type, deviceNumber, std::string(n), value); });
    });
}

JNIEXPORT jdouble JNICALL Java_com_zorv_aldrith_platform_PlatformJNI_JNI_1SimGetPhysicsValue(JNIEnv* env, jclass,
                                                                                             jint type,
                                                                                             jint deviceNumber,
                                                                                             jstring name) {
    double value = 0.0;
    Guarded([&] {
        return WithUtf(env, name, [&](const char* n) { return c_SimGetPhysicsValue(type, deviceNumber, std::string(n), value); });
    });
    return value;
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_platform_PlatformJNI_JNI_1SimGetLastError(JNIEnv*, jclass, jint type,
                                                                                       jint deviceNumber) {
    return Forward([&] { return c_SimGetLastError(type, deviceNumber); });
}

}  // extern "C"
