// Test build only: hands the logger's records to the JVM tests.

#include <mutex>
#include <string>
#include <vector>

#include "com_zorv_aldrith_testing_LogProbe.h"
#include "platform/logger.h"

namespace {

// The observer appends all five fields of a record under one lock, so a reader holding the mutex
// never sees part of a record.
struct Recorded {
    std::mutex mutex;
    std::vector<std::string> fields;  // five per record
};

// Allocated on first use and never destroyed, so a record logged while the process exits still
// finds a live mutex.
Recorded& Records() {
    static Recorded* const records = new Recorded();
    return *records;
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_zorv_aldrith_testing_LogProbe_start(JNIEnv*, jclass) {
    {
        // The inner scope ends the lock before the observer is set; the mutex is not recursive,
        // and the observer takes it too.
        std::lock_guard<std::mutex> lock(Records().mutex);
        Records().fields.clear();
    }
    zorv::aldrith::platform::Logger::GetInstance().SetObserverForTesting(
        [](const zorv::aldrith::platform::LogRecord& r) {
            std::lock_guard<std::mutex> lock(Records().mutex);
            // This order is what the reader of the flat array relies on: record k starts at index
            // 5 * k with its code and ends with its trace.
            for (const std::string& f :
                 {std::to_string(r.code), std::to_string(r.hierarchy), r.origin, r.function, r.stackTrace}) {
                Records().fields.push_back(f);
            }
        });
}

JNIEXPORT jobjectArray JNICALL Java_com_zorv_aldrith_testing_LogProbe_takeFields(JNIEnv* env, jclass) {
    std::vector<std::string> fields;
    {
        std::lock_guard<std::mutex> lock(Records().mutex);
        // The swap empties the shared list, so a record is handed out once, and the JNI calls
        // below run without the lock.
        fields.swap(Records().fields);
    }
    // A failure leaves its Java exception pending: the test sees it thrown.
    jclass stringClass = env->FindClass("java/lang/String");
    if (env->ExceptionCheck()) return nullptr;
    jobjectArray out = env->NewObjectArray(static_cast<jsize>(fields.size()), stringClass, nullptr);
    if (env->ExceptionCheck()) return nullptr;
    for (size_t i = 0; i < fields.size(); ++i) {
        jstring s = env->NewStringUTF(fields[i].c_str());
        if (env->ExceptionCheck()) return nullptr;
        env->SetObjectArrayElement(out, static_cast<jsize>(i), s);
        // The array keeps the string alive. Without this, a long list would pile up one local
        // reference per field until the method returns.
        env->DeleteLocalRef(s);
    }
    return out;
}

}  // extern "C"
