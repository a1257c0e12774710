// com.zorv.aldrith.ZRVLoggerJNI: records logged from the Java side, at hierarchy 3.

#include <optional>

#include "com_zorv_aldrith_ZRVLoggerJNI.h"
#include "jni/jni_call.h"
#include "zorv_aldrith/logger.h"

using namespace zorv::aldrith::jni;

extern "C" {

// A null stack trace is the empty trace, as c_Logger_Log takes it; a null origin logs nothing (-2).
// The origin's characters are taken first and released first.
JNIEXPORT jint JNICALL Java_com_zorv_aldrith_ZRVLoggerJNI_JNI_1Logger_1Log(JNIEnv* env, jclass, jint code,
                                                                           jstring origin, jstring stackTrace) {
    return Guarded([&] {
        std::optional<UtfChars> originChars(std::in_place, env, origin);
        std::optional<UtfChars> traceChars;
        if (stackTrace != nullptr) traceChars.emplace(env, stackTrace);
        if (originChars->get() == nullptr) return zorv::aldrith::error::kInvalidParam;
        if (traceChars && traceChars->get() == nullptr) return zorv::aldrith::error::kInvalidParam;
        const int32_t result = c_Logger_Log(code, originChars->get(), "", 3, traceChars ? traceChars->get() : "");
        originChars.reset();
        traceChars.reset();
        return result;
    });
}

}  // extern "C"
