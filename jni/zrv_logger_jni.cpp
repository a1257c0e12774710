// com.zorv.aldrith.ZRVLoggerJNI: records logged from the Java side, at hierarchy 3.

#include "com_zorv_aldrith_ZRVLoggerJNI.h"
#include "jni/jni_call.h"
#include "zorv_aldrith/logger.h"

using namespace zorv::aldrith::jni;

extern "C" {

JNIEXPORT jint JNICALL Java_com_zorv_aldrith_ZRVLoggerJNI_JNI_1Logger_1Log(JNIEnv* env, jclass, jint code,
                                                                           jstring origin, jstring stackTrace) {
    return Guarded([&] {
        const UtfChars originChars(env, origin);
        const UtfChars traceChars(env, stackTrace);
        if (originChars.get() == nullptr || traceChars.get() == nullptr) return zorv::aldrith::error::kInvalidParam;
        return c_Logger_Log(code, originChars.get(), "", 3, traceChars.get());
    });
}

}  // extern "C"
