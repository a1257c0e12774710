// The Java-side logger takes the origin's characters, then the trace's, logs, and releases them in
// the same order; a null trace is the empty trace. Against a minimal environment that records the
// string calls beside the log records.

#include <gtest/gtest.h>
#include <jni.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "com_zorv_aldrith_ZRVLoggerJNI.h"
#include "platform/logger.h"

namespace {

// Global because JNI table entries are plain function pointers: the lambdas below cannot capture
// the environment object.
std::vector<std::string> g_events;
std::map<jstring, std::string> g_texts;

// Supplies just the three JNI functions that the logger needs and routes log records into the same
// event list, so string calls and logging can be compared in one order. Use one instance at a
// time, since events and texts are shared.
class StringEnv {
public:
    StringEnv() {
        g_events.clear();
        // Entries not set below stay null, so a call to another JNI function crashes the test
        // instead of passing unnoticed.
        std::memset(&functions_, 0, sizeof functions_);
        functions_.ExceptionCheck = [](JNIEnv*) -> jboolean { return JNI_FALSE; };
        functions_.GetStringUTFChars = [](JNIEnv*, jstring s, jboolean*) -> const char* {
            g_events.push_back("take " + g_texts.at(s));
            return g_texts.at(s).c_str();
        };
        functions_.ReleaseStringUTFChars = [](JNIEnv*, jstring s, const char*) {
            g_events.push_back("release " + g_texts.at(s));
        };
        env_.functions = &functions_;
        zorv::aldrith::platform::Logger::GetInstance().SetObserverForTesting(
            [](const zorv::aldrith::platform::LogRecord& r) {
                g_events.push_back("log " + r.origin + " [" + r.stackTrace + "]");
            });
    }
    // Replaces the observer with an empty one, so that later records in this process no longer
    // reach the event list.
    ~StringEnv() { zorv::aldrith::platform::Logger::GetInstance().SetObserverForTesting({}); }
    JNIEnv* env() { return &env_; }
    jstring Text(const std::string& text) {
        // The handle is a made-up number used only as a map key, never dereferenced. Texts are
        // never erased, so the growing size keeps handles distinct: 0x1000, 0x1001 and so on,
        // across tests too.
        auto s = reinterpret_cast<jstring>(static_cast<intptr_t>(0x1000 + g_texts.size()));
        g_texts[s] = text;
        return s;
    }

private:
    JNINativeInterface_ functions_;
    JNIEnv env_;
};

TEST(LoggerJni, ReleasesTheOriginBeforeTheTrace) {
    StringEnv jni;
    EXPECT_EQ(Java_com_zorv_aldrith_ZRVLoggerJNI_JNI_1Logger_1Log(jni.env(), nullptr, -3, jni.Text("arm"),
                                                                  jni.Text("Arm.lift")),
              0);
    // The arguments above may be evaluated in either order; the events name the text rather than
    // the handle, so this does not matter.
    EXPECT_EQ(g_events, (std::vector<std::string>{"take arm", "take Arm.lift", "log arm [Arm.lift]", "release arm",
                                                  "release Arm.lift"}));
}

TEST(LoggerJni, ANullTraceIsTheEmptyTraceAndANullOriginLogsNothing) {
    StringEnv jni;
    EXPECT_EQ(Java_com_zorv_aldrith_ZRVLoggerJNI_JNI_1Logger_1Log(jni.env(), nullptr, -3, jni.Text("arm"), nullptr), 0);
    EXPECT_EQ(g_events, (std::vector<std::string>{"take arm", "log arm []", "release arm"}));
    g_events.clear();
    EXPECT_EQ(Java_com_zorv_aldrith_ZRVLoggerJNI_JNI_1Logger_1Log(jni.env(), nullptr, -3, nullptr, jni.Text("t")), -2);
    // rfind with position 0 matches only at the start, so this tests for the prefix "log". Taking
    // and releasing the trace is allowed here.
    for (const std::string& e : g_events) EXPECT_EQ(e.rfind("log", 0), std::string::npos) << e;
}

}  // namespace
