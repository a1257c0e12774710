// Test build only: natives built from the JNI helpers around stand-in C functions, so the helpers'
// rules are shown apart from any device family.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "com_zorv_aldrith_testing_HelperProbe.h"
#include "jni/java_stack_trace.h"
#include "jni/jni_call.h"

using namespace zorv::aldrith::jni;

namespace {

// A family's description function: empty text first, then "Probe <handle>" for a known handle.
int32_t DescribeProbe(void* handle, char* buffer, int32_t capacity, size_t* length) {
    if (capacity > 0) buffer[0] = '\0';
    *length = 1;
    // Length is already 1 here, so an unknown handle reports the empty text as one byte, its
    // terminator, along with the error code.
    if (handle == nullptr) return -601;
    // snprintf returns the length the whole text needs, even when it had to cut it or capacity is
    // 0. Handle 7 gives "Probe 7", so n is 7 and the reported length 8 whatever the buffer size.
    const int n = std::snprintf(buffer, static_cast<size_t>(capacity), "Probe %ld", reinterpret_cast<long>(handle));
    *length = static_cast<size_t>(n) + 1;
    return 0;
}

constexpr Origin kProbe{DescribeProbe, nullptr};

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_testing_HelperProbe_code(JNIEnv* env, jclass, jlong handle, jint code) {
    return Code(env, kProbe, handle, "code", [&] { return code; });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_testing_HelperProbe_value(JNIEnv* env, jclass, jlong handle, jint code,
                                                                       jint written) {
    // The output is written even when `code` is an error, so a caller can see what the helper
    // makes of a value that arrives together with a failure.
    return Value<int32_t>(env, kProbe, handle, "value", -1, [&](int32_t* out) {
        *out = written;
        return code;
    });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_testing_HelperProbe_intArray(JNIEnv* env, jclass, jlong handle,
                                                                          jintArray values, jint minLength, jint code) {
    return Code(env, kProbe, handle, "intArray", [&] {
        // An array of three becomes 100, 101, 102 before `code` is returned, so the elements
        // change even for a failing code.
        return WithArray(env, values, minLength, [&](jint* elements, jsize length) {
            for (jsize i = 0; i < length; ++i) elements[i] = 100 + i;
            return code;
        });
    });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_testing_HelperProbe_string(JNIEnv* env, jclass, jlong handle,
                                                                        jstring text) {
    // The result counts bytes of the JVM's modified UTF-8, not Java characters: a one-letter text
    // with an accent gives 2.
    return Code(env, kProbe, handle, "string",
                [&] { return WithUtf(env, text, [](const char* chars) { return int32_t(std::strlen(chars)); }); });
}

JNIEXPORT jstring JNICALL Java_com_zorv_aldrith_testing_HelperProbe_stringOut(JNIEnv* env, jclass, jlong handle,
                                                                              jstring fill, jint code) {
    // Must stay alive until StringOut has returned, because the lambda copies from its characters.
    const UtfChars fillChars(env, fill);
    const char* text = fillChars.get() ? fillChars.get() : "";
    // With capacity 4 and the text "abcdef" the copy takes min(7, 4) = 4 bytes, "abcd", and no
    // terminator.
    return StringOut(env, kProbe, handle, "stringOut", [&](char* buffer, int32_t capacity) {
        // Fills the whole buffer when the text is longer, without a terminator: StringOut ends it.
        std::memcpy(buffer, text, std::min(std::strlen(text) + 1, static_cast<size_t>(capacity)));
        return code;
    });
}

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_testing_HelperProbe_throwing(JNIEnv* env, jclass, jlong handle) {
    // The return type is spelled out because a body that only throws would be deduced as void. A
    // C++ exception must not leave a native method and run into JVM frames.
    return Code(env, kProbe, handle, "throwing", []() -> int32_t { throw std::runtime_error("device code failed"); });
}

JNIEXPORT jstring JNICALL Java_com_zorv_aldrith_testing_HelperProbe_captureStackTrace(JNIEnv* env, jclass) {
    // The temporary string lives until the end of the full expression, so its characters stay
    // valid while NewStringUTF copies them.
    return env->NewStringUTF(CaptureJavaStackTrace(env).c_str());
}

}  // extern "C"
