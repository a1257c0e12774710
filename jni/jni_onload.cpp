// Library load and unload by the Java VM.

#include <jni.h>

#include <array>

#include "zorv_aldrith/export.h"

namespace {

// Global references to the classes a Java error report needs, held from load to unload.
constexpr std::array<const char*, 3> kLoadTimeClassNames = {"java/lang/Throwable", "java/lang/StackTraceElement",
                                                            "java/lang/RuntimeException"};
std::array<jclass, 3> g_loadTimeClasses{};

}  // namespace

extern "C" {

ZA_API jint JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    for (size_t i = 0; i < kLoadTimeClassNames.size(); ++i) {
        jclass local = env->FindClass(kLoadTimeClassNames[i]);
        if (env->ExceptionCheck()) env->ExceptionClear();
        if (local == nullptr) return JNI_ERR;
        g_loadTimeClasses[i] = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
        if (g_loadTimeClasses[i] == nullptr) return JNI_ERR;
    }
    return JNI_VERSION_1_6;
}

ZA_API void JNI_OnUnload(JavaVM* vm, void* /*reserved*/) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return;
    for (jclass& cls : g_loadTimeClasses) {
        if (cls != nullptr) env->DeleteGlobalRef(cls);
        cls = nullptr;  // a later load starts from nothing, never from a dead reference
    }
}

}  // extern "C"
