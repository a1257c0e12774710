#pragma once

// The shapes every native method takes. A method names its kind and its label and hands over one
// lambda that calls the C function; the helpers convert, copy, log a failure and make sure that no
// C++ exception and no Java exception leaves the native method.
//
// Error path of a logging method (only for a non-zero code): the Java stack trace first, then the
// family's description of the handle as origin, then one log record at hierarchy 2.

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/error_table.h"

namespace zorv::aldrith::jni {

// How a failing call names its device in the log record.
struct Origin {
    // The family's description function, or null when the family has none.
    int32_t (*describe)(void* handle, char* buffer, int32_t capacity, size_t* length);
    // The origin text of a family without a description function.
    const char* fixedText;
};

inline void* ToHandle(jlong handle) { return reinterpret_cast<void*>(static_cast<intptr_t>(handle)); }
inline jlong FromHandle(void* handle) { return static_cast<jlong>(reinterpret_cast<intptr_t>(handle)); }
inline bool ToBool(jboolean value) { return value != JNI_FALSE; }

// The error path: trace, origin, one record at hierarchy 2. Never throws, leaves no Java exception.
void LogFailure(JNIEnv* env, const Origin& origin, jlong handle, const char* label, ErrorCode code) noexcept;

// Runs a C call; an exception becomes a result code, as it does in the C functions themselves.
template <typename Call>
ErrorCode Guarded(Call&& call) noexcept {
    try {
        return static_cast<ErrorCode>(call());
    } catch (...) {
        return error::kUnexpectedException;
    }
}

// forward: the C result unchanged, never logged; `fallback` if the call throws.
template <typename Call, typename Result = std::invoke_result_t<Call>>
requires(!std::is_void_v<Result>) Result Forward(Call&& call, Result fallback = Result{})
noexcept {
    try {
        return call();
    } catch (...) {
        return fallback;
    }
}

// forward for a C function without a result.
template <typename Call>
requires std::is_void_v<std::invoke_result_t<Call>>
void Forward(Call&& call) noexcept {
    try {
        call();
    } catch (...) {
    }
}

// code: the C result; a non-zero one is logged.
template <typename Call>
jint Code(JNIEnv* env, const Origin& origin, jlong handle, const char* label, Call&& call) noexcept {
    const ErrorCode code = Guarded(std::forward<Call>(call));
    if (code != error::kOk) LogFailure(env, origin, handle, label, code);
    return code;
}

// void: as code, but the Java method has no result.
template <typename Call>
void Void(JNIEnv* env, const Origin& origin, jlong handle, const char* label, Call&& call) noexcept {
    Code(env, origin, handle, label, std::forward<Call>(call));
}

// value: call(&out) fills a local out variable that starts at `start`; a non-zero code is logged and
// the out variable is returned whatever the code was.
template <typename T, typename Call>
T Value(JNIEnv* env, const Origin& origin, jlong handle, const char* label, T start, Call&& call) noexcept {
    T out = start;
    Code(env, origin, handle, label, [&] { return call(&out); });
    return out;
}

// The modified UTF-8 characters of a Java string, released when this goes. Null for a null string
// or characters that cannot be had (the Java error that comes with the latter is cleared).
class UtfChars {
public:
    UtfChars(JNIEnv* env, jstring text) : env_(env), text_(text) {
        if (text_ == nullptr) return;
        chars_ = env_->GetStringUTFChars(text_, nullptr);
        if (env_->ExceptionCheck()) env_->ExceptionClear();
    }
    UtfChars(const UtfChars&) = delete;
    UtfChars& operator=(const UtfChars&) = delete;
    ~UtfChars() {
        if (chars_ != nullptr) env_->ReleaseStringUTFChars(text_, chars_);
    }
    const char* get() const { return chars_; }

private:
    JNIEnv* env_;
    jstring text_;
    const char* chars_ = nullptr;
};

// call(chars) with the characters of `text`; -2 without a call when there are none.
template <typename Call>
ErrorCode WithUtf(JNIEnv* env, jstring text, Call&& call) {
    const UtfChars chars(env, text);
    if (chars.get() == nullptr) return error::kInvalidParam;
    return static_cast<ErrorCode>(call(chars.get()));
}

// A copy of the modified UTF-8 text of a Java string, its characters released before this returns;
// empty for a null string or characters that cannot be had.
inline std::optional<std::string> CopyUtf(JNIEnv* env, jstring text) {
    const UtfChars chars(env, text);
    if (chars.get() == nullptr) return std::nullopt;
    return std::string(chars.get());
}

// string out: call(buffer, capacity) fills a 128-char buffer that starts empty; the result is a new
// Java string of it, every byte beyond ASCII shown as '?' (null only when the VM cannot make one).
// A non-zero code is logged.
template <typename Call>
jstring StringOut(JNIEnv* env, const Origin& origin, jlong handle, const char* label, Call&& call) noexcept {
    char buffer[128] = {};
    Code(env, origin, handle, label, [&] { return call(buffer, static_cast<int32_t>(sizeof buffer)); });
    buffer[sizeof buffer - 1] = '\0';
    // The text comes from a device and may hold any byte; NewStringUTF takes modified UTF-8 only.
    for (char& c : buffer) {
        if ((static_cast<unsigned char>(c) & 0x80) != 0) c = '?';
    }
    const jstring text = env->NewStringUTF(buffer);
    if (env->ExceptionCheck()) env->ExceptionClear();
    return text;
}

// Element access of one Java primitive array type.
template <typename JArray>
struct ArrayAccess;

#define ZA_JNI_ARRAY_ACCESS(JArray, Element, Name)                                                             \
    template <>                                                                                                \
    struct ArrayAccess<JArray> {                                                                               \
        using Type = Element;                                                                                  \
        static Element* Get(JNIEnv* env, JArray a) { return env->Get##Name##ArrayElements(a, nullptr); }       \
        static void Release(JNIEnv* env, JArray a, Element* e) { env->Release##Name##ArrayElements(a, e, 0); } \
    };
ZA_JNI_ARRAY_ACCESS(jintArray, jint, Int)
ZA_JNI_ARRAY_ACCESS(jdoubleArray, jdouble, Double)
ZA_JNI_ARRAY_ACCESS(jshortArray, jshort, Short)
ZA_JNI_ARRAY_ACCESS(jbooleanArray, jboolean, Boolean)
ZA_JNI_ARRAY_ACCESS(jcharArray, jchar, Char)
#undef ZA_JNI_ARRAY_ACCESS

// The elements of a Java array, released with mode 0 (written back) when this goes. Null for a null
// array or elements that cannot be had.
template <typename JArray>
class ArrayElements {
public:
    using Element = typename ArrayAccess<JArray>::Type;

    ArrayElements(JNIEnv* env, JArray array) : env_(env), array_(array) {
        if (array_ == nullptr) return;
        length_ = env_->GetArrayLength(array_);
        elements_ = ArrayAccess<JArray>::Get(env_, array_);
        if (env_->ExceptionCheck()) env_->ExceptionClear();
    }
    ArrayElements(const ArrayElements&) = delete;
    ArrayElements& operator=(const ArrayElements&) = delete;
    ~ArrayElements() {
        if (elements_ != nullptr) ArrayAccess<JArray>::Release(env_, array_, elements_);
    }
    Element* get() const { return elements_; }
    jsize length() const { return length_; }

private:
    JNIEnv* env_;
    JArray array_;
    Element* elements_ = nullptr;
    jsize length_ = 0;
};

// call(elements, length) with the elements of an array of at least minLength elements; -2 without a
// call for a null array, missing elements or a shorter array, which keeps its values.
template <typename JArray, typename Call>
ErrorCode WithArray(JNIEnv* env, JArray array, jsize minLength, Call&& call) {
    const ArrayElements<JArray> elements(env, array);
    if (elements.get() == nullptr || elements.length() < minLength) return error::kInvalidParam;
    return static_cast<ErrorCode>(call(elements.get(), elements.length()));
}

}  // namespace zorv::aldrith::jni
