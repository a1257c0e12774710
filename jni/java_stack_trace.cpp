#include "jni/java_stack_trace.h"

#include <atomic>
#include <cstdint>

#include "platform/clock.h"
#include "platform/unmanaged.h"

namespace zorv::aldrith::jni {
namespace {

using platform::Unmanaged;

// A Java exception raised by the last call is cleared here: the capture is best effort and must never
// leave an exception behind in the robot program's thread.
bool ClearedException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

// A global reference to a system class, made once per process; null when the class cannot be had.
jclass MakeGlobalClass(JNIEnv* env, const char* name) {
    jclass local = env->FindClass(name);
    if (ClearedException(env) || local == nullptr) return nullptr;
    auto global = static_cast<jclass>(env->NewGlobalRef(local));
    ClearedException(env);
    env->DeleteLocalRef(local);
    return global;
}

jclass ThrowableClass(JNIEnv* env) {
    static const jclass cls = MakeGlobalClass(env, "java/lang/Throwable");
    return cls;
}

jclass StackTraceElementClass(JNIEnv* env) {
    static const jclass cls = MakeGlobalClass(env, "java/lang/StackTraceElement");
    return cls;
}

// Method IDs stay valid while their class is loaded; the system classes never unload. Two threads
// racing here only look the same ID up twice.
jmethodID CachedMethod(JNIEnv* env, std::atomic<jmethodID>& cache, jclass cls, const char* name, const char* sig) {
    jmethodID id = cache.load(std::memory_order_acquire);
    if (id != nullptr) return id;
    id = env->GetMethodID(cls, name, sig);
    if (ClearedException(env)) return nullptr;
    cache.store(id, std::memory_order_release);
    return id;
}

std::atomic<jmethodID> g_throwableInit{nullptr};
std::atomic<jmethodID> g_getStackTrace{nullptr};
std::atomic<jmethodID> g_elementToString{nullptr};

// Deletes a local reference when the capture leaves its scope, on every road out.
class LocalRef {
public:
    LocalRef(JNIEnv* env, jobject ref) : env_(env), ref_(ref) {}
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;
    ~LocalRef() {
        if (ref_ != nullptr) env_->DeleteLocalRef(ref_);
    }
    jobject get() const { return ref_; }

private:
    JNIEnv* env_;
    jobject ref_;
};

// The text of one StackTraceElement; false when the element, its text or its characters are missing.
bool AppendElement(JNIEnv* env, jobjectArray frames, jsize index, jmethodID toString, std::string& out) {
    const LocalRef element(env, env->GetObjectArrayElement(frames, index));
    if (ClearedException(env) || element.get() == nullptr) return false;
    const LocalRef text(env, env->CallObjectMethod(element.get(), toString));
    if (ClearedException(env) || text.get() == nullptr) return false;
    const auto str = static_cast<jstring>(text.get());
    const char* chars = env->GetStringUTFChars(str, nullptr);
    if (ClearedException(env) || chars == nullptr) return false;
    out.append(chars).append("\n");
    env->ReleaseStringUTFChars(str, chars);
    return true;
}

}  // namespace

bool TakeStackTraceCaptureSlot() {
    const int64_t now = platform::SteadyMs();
    const int64_t sinceLast = now - Unmanaged::GetLastStackTraceTime();
    if (sinceLast <= Unmanaged::GetStackTracePeriodMs()) {
        // A capture time ahead of now (a replaced clock) would otherwise block captures until the
        // clock caught up: restart the period from now.
        if (sinceLast < 0) Unmanaged::SetLastStackTraceTime(now);
        return false;
    }
    Unmanaged::SetLastStackTraceTime(now);
    return true;
}

std::string CaptureJavaStackTrace(JNIEnv* env) {
    const jclass throwableClass = ThrowableClass(env);
    if (throwableClass == nullptr) return {};
    const jmethodID init = CachedMethod(env, g_throwableInit, throwableClass, "<init>", "()V");
    if (init == nullptr) return {};
    const LocalRef throwable(env, env->NewObject(throwableClass, init));
    if (ClearedException(env) || throwable.get() == nullptr) return {};
    const jmethodID getStackTrace =
        CachedMethod(env, g_getStackTrace, throwableClass, "getStackTrace", "()[Ljava/lang/StackTraceElement;");
    if (getStackTrace == nullptr) return {};
    const LocalRef framesRef(env, env->CallObjectMethod(throwable.get(), getStackTrace));
    if (ClearedException(env) || framesRef.get() == nullptr) return {};
    const auto frames = static_cast<jobjectArray>(framesRef.get());
    const jsize count = env->GetArrayLength(frames);
    const jclass elementClass = StackTraceElementClass(env);
    if (elementClass == nullptr) return {};
    const jmethodID toString = CachedMethod(env, g_elementToString, elementClass, "toString", "()Ljava/lang/String;");
    if (toString == nullptr) return {};

    std::string trace;
    for (jsize i = 0; i < count; ++i) {
        if (!AppendElement(env, frames, i, toString, trace)) return {};
    }
    return trace;
}

std::string GetJavaStackTrace(JNIEnv* env) {
    if (!TakeStackTraceCaptureSlot()) return Unmanaged::GetCachedStackTrace();
    return CaptureJavaStackTrace(env);
}

}  // namespace zorv::aldrith::jni
