/*
 * Checks how often a Java stack trace may be captured and what a capture leaves behind. The
 * throttle tests drive a manual clock and ask for the capture slot directly, or through
 * GetJavaStackTrace, which falls back to a fixed text when the slot is refused. The capture tests
 * run CaptureJavaStackTrace against the fake JNI environment and then read its counters for
 * references, characters and pending exceptions. The last capture time outlives a single call and
 * belongs to the process, so the throttle expectations hold only when each test starts in a fresh
 * process.
 */
#include "jni/java_stack_trace.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_jni.h"
#include "platform/clock.h"
#include "platform/unmanaged.h"

using zorv::aldrith::jni::CaptureJavaStackTrace;
using zorv::aldrith::jni::GetJavaStackTrace;
using zorv::aldrith::jni::TakeStackTraceCaptureSlot;
using zorv::aldrith::platform::ManualClock;
using zorv::aldrith::platform::SetClockForTesting;
using zorv::aldrith::platform::SteadyMs;
using zorv::aldrith::platform::Unmanaged;
using zorv::aldrith::testing::FakeJni;

namespace {

// Must match the library's fallback text exactly, since it is compared as a whole.
constexpr const char* kCachedTrace = "Stack Trace not received for performance reasons.";

// Puts the platform on a clock that moves only when a test says so. The platform is handed a
// pointer to the member, so TearDown has to take it back before the fixture and its clock are
// destroyed.
class StackTraceThrottleTest : public testing::Test {
protected:
    void SetUp() override { SetClockForTesting(&clock_); }
    void TearDown() override { SetClockForTesting(nullptr); }
    ManualClock clock_;
};

}  // namespace

TEST_F(StackTraceThrottleTest, OneCapturePerPeriodWithTheDefault500Ms) {
    struct Step {
        int64_t advanceMs;
        bool captures;
    };
    // The advances add up to 0, 100, 500, 501, 1001 and 11001 ms. A slot is given only when more
    // than 500 ms have passed: the capture at 501 makes 1001 exactly 500 ms later, which is
    // refused.
    const Step steps[] = {
        {0, true},     // the first failure captures
        {100, false},  // 100 ms later: the cached text
        {400, false},  // exactly 500 ms after the capture: still within the period
        {1, true},     // 501 ms: a capture, which restarts the period
        {500, false}, {10'000, true},
    };
    for (const Step& step : steps) {
        clock_.AdvanceMs(step.advanceMs);
        EXPECT_EQ(TakeStackTraceCaptureSlot(), step.captures) << "after advancing " << step.advanceMs << " ms";
    }
}

TEST_F(StackTraceThrottleTest, PeriodZeroSharesTheCachedTextWithinOneMillisecondOnly) {
    // Sets the period to 0. The comparison stays strict, so 0 ms elapsed is still refused and 1 ms
    // is enough.
    ASSERT_EQ(Unmanaged::IoControl(4, 0), 0);
    EXPECT_TRUE(TakeStackTraceCaptureSlot());
    EXPECT_FALSE(TakeStackTraceCaptureSlot());
    clock_.AdvanceMs(1);
    EXPECT_TRUE(TakeStackTraceCaptureSlot());
}

TEST_F(StackTraceThrottleTest, AWallClockStepDisturbsNothing) {
    EXPECT_TRUE(TakeStackTraceCaptureSlot());
    // One hour back in wall time. Only the steady 501 ms that follow count towards the period.
    clock_.StepSystemMs(-3'600'000);
    clock_.AdvanceMs(501);
    EXPECT_TRUE(TakeStackTraceCaptureSlot());
    clock_.StepSystemMs(+3'600'000);
    // The wall clock jumped an hour ahead, but no steady time has passed since the capture just
    // above.
    EXPECT_FALSE(TakeStackTraceCaptureSlot());
}

TEST_F(StackTraceThrottleTest, ACaptureTimeAheadOfNowRestartsThePeriodFromNow) {
    // E.g. after the clock was replaced: without the reset, captures would stop until it caught up.
    Unmanaged::SetLastStackTraceTime(SteadyMs() + 60'000);
    // This refused call is also the one that pulls the stored time back from 60 seconds ahead to
    // now, as the next check shows.
    EXPECT_FALSE(TakeStackTraceCaptureSlot());
    EXPECT_EQ(Unmanaged::GetLastStackTraceTime(), SteadyMs());
    // The period runs from the reset, so 500 ms is still refused and the 501st opens the slot.
    clock_.AdvanceMs(500);
    EXPECT_FALSE(TakeStackTraceCaptureSlot());
    clock_.AdvanceMs(1);
    EXPECT_TRUE(TakeStackTraceCaptureSlot());
}

TEST_F(StackTraceThrottleTest, ThrottledFailuresGetTheCachedTextWithoutTouchingJava) {
    // No recorded call has an empty name, so an empty failing name means that nothing raises.
    FakeJni jni("");
    EXPECT_EQ(GetJavaStackTrace(jni.env()), "Robot.main(Robot.java:3)\n");
    // The fake lists its lookups and object calls by name, so an unchanged count after the second
    // request shows that none of them was repeated.
    const size_t callsAfterCapture = jni.calls().size();
    clock_.AdvanceMs(100);
    EXPECT_EQ(GetJavaStackTrace(jni.env()), kCachedTrace);
    EXPECT_EQ(jni.calls().size(), callsAfterCapture);
}

TEST(JavaStackTraceCaptureTest, OneLinePerFrameEachEndingInANewline) {
    FakeJni jni("", {"Arm.lift(Arm.java:10)", "Robot.loop(Robot.java:20)", "Robot.main(Robot.java:3)"});
    EXPECT_EQ(CaptureJavaStackTrace(jni.env()),
              "Arm.lift(Arm.java:10)\nRobot.loop(Robot.java:20)\nRobot.main(Robot.java:3)\n");
    // Zero here means that the exception object, classes, array, elements and strings made on the
    // way were each given back.
    EXPECT_EQ(jni.liveLocals(), 0u);
    EXPECT_EQ(jni.heldChars(), 0);
}

TEST(JavaStackTraceCaptureTest, NoFramesGiveTheEmptyText) {
    // An array of length 0 is a normal result that happens to look like the failure result, the
    // empty text.
    FakeJni jni("", {});
    EXPECT_EQ(CaptureJavaStackTrace(jni.env()), "");
    EXPECT_EQ(jni.liveLocals(), 0u);
}

// Every call of the capture that can raise a Java exception, raising it: the capture gives the
// empty text, clears the exception before any further call, and leaves no reference or characters held.
class JavaStackTraceCaptureFailureTest : public testing::TestWithParam<const char*> {};

// Three frames are used so that a failure can come after some lines are already built; the empty
// result then shows that the partial text is dropped.
TEST_P(JavaStackTraceCaptureFailureTest, ClearsTheExceptionAndGivesTheEmptyText) {
    FakeJni jni(GetParam(), {"Arm.lift(Arm.java:10)", "Robot.loop(Robot.java:20)", "Robot.main(Robot.java:3)"});
    EXPECT_EQ(CaptureJavaStackTrace(jni.env()), "");
    EXPECT_FALSE(jni.pending()) << "the Java exception is left pending";
    EXPECT_EQ(jni.callsWhilePending(), 0) << "a JNI call was made with an exception pending";
    EXPECT_EQ(jni.liveLocals(), 0u);
    EXPECT_EQ(jni.badDeletes(), 0);
    EXPECT_EQ(jni.heldChars(), 0);
    bool raised = false;
    // Compares std::string with the parameter, so by content. If a name in the list no longer
    // matches a call, this says so, rather than leaving only an unexpected trace to explain.
    for (const std::string& call : jni.calls()) raised = raised || call == GetParam();
    EXPECT_TRUE(raised) << "the capture never made the call " << GetParam();
}

// The names must be spelled as the fake records them. The number after # is the frame index, which
// the fake passes on from the element to its string, so "GetStringUTFChars#2" fails after two
// complete frames.
INSTANTIATE_TEST_SUITE_P(EveryRaisingCall, JavaStackTraceCaptureFailureTest,
                         testing::Values("FindClass:java/lang/Throwable", "GetMethodID:<init>", "NewObjectV",
                                         "GetMethodID:getStackTrace", "CallObjectMethodV:getStackTrace",
                                         "FindClass:java/lang/StackTraceElement", "GetMethodID:toString",
                                         "GetObjectArrayElement#1", "CallObjectMethodV:toString#1",
                                         "GetStringUTFChars#2"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores:
                             // "GetMethodID:<init>" becomes "GetMethodID__init_".
                             for (const char* c = info.param; *c; ++c) name += std::isalnum(*c) ? *c : '_';
                             return name;
                         });
