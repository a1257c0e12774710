/*
 * Writes the one log record of a failed native call, gathering the trace and the origin text first
 * and letting no failure out to the caller.
 */
#include "jni/jni_call.h"

#include <string>

#include "jni/java_stack_trace.h"
#include "zorv_aldrith/logger.h"

namespace zorv::aldrith::jni {

void LogFailure(JNIEnv* env, const Origin& origin, jlong handle, const char* label, ErrorCode code) noexcept {
    try {
        const std::string trace = GetJavaStackTrace(env);
        char description[80] = {};
        const char* originText = origin.fixedText ? origin.fixedText : "";
        if (origin.describe != nullptr) {
            size_t length = 0;
            origin.describe(ToHandle(handle), description, static_cast<int32_t>(sizeof description), &length);
            // The last byte is forced to zero, so even a describe call that fills all 80 bytes
            // leaves at most 79 characters.
            description[sizeof description - 1] = '\0';
            originText = description;
        }
        c_Logger_Log(code, originText, label, 2, trace.c_str());
    } catch (...) {
        // Logging is best effort; the caller still gets its result code.
    }
    if (env->ExceptionCheck()) env->ExceptionClear();
}

}  // namespace zorv::aldrith::jni
