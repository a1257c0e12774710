/*
 * Tests the logger's printing, its suppression of repeats, the text of a LogRecord and the
 * separate LabVIEW filter. The fixture sets a manual clock, so the suppression window can be
 * checked to the millisecond, and captures stdout around each log call to see whether something
 * was printed. The last test logs from several threads at once.
 */
#include "platform/logger.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "zorv_aldrith/logger.h"

using zorv::aldrith::platform::LogRecord;
using zorv::aldrith::platform::Logger;
using zorv::aldrith::platform::ManualClock;
using zorv::aldrith::platform::SetClockForTesting;

namespace {

// Runs each test on a clock that moves only when the test says so.
class LoggerTest : public testing::Test {
protected:
    void SetUp() override { SetClockForTesting(&clock_); }
    // Takes the clock away before clock_ is destroyed, so the pointer set in SetUp does not
    // outlive the fixture.
    void TearDown() override { SetClockForTesting(nullptr); }

    // What one c_Logger_Log call prints.
    std::string Log(int code, const char* origin, int hierarchy, const char* function = "GetThing") {
        // Only one stdout capture can be active at a time, so this helper must not be called while
        // a test has its own capture open.
        testing::internal::CaptureStdout();
        EXPECT_EQ(c_Logger_Log(code, origin, function, hierarchy, "trace"), 0);
        return testing::internal::GetCapturedStdout();
    }

    ManualClock clock_;
};

}  // namespace

TEST_F(LoggerTest, PrintsTheTwoLineFormat) {
    EXPECT_EQ(Log(-3, "Motor 3", 1, "GetSelectedSensorPosition"),
              "ZRV: CAN frame not received/too-stale.\n\tMotor 3 GetSelectedSensorPosition\n");
}

TEST_F(LoggerTest, CodesZeroAndTenPrintNothingAndOpenNoWindow) {
    EXPECT_EQ(Log(0, "Motor 3", 1), "");
    EXPECT_EQ(Log(10, "Motor 3", 1), "");
    // The clock has not moved and origin and hierarchy are the same, so a window opened by code 10
    // would suppress this record.
    EXPECT_NE(Log(-3, "Motor 3", 1), "");  // code 10 left no entry behind
}

TEST_F(LoggerTest, RepeatsOfOneOriginAndHierarchyWaitMoreThan3000Ms) {
    struct Step {
        int64_t advanceMs;
        int code;
        bool printed;
    };
    // The window runs from the last printed record; suppressed repeats do not move it.
    const Step steps[] = {
        {0, -3, true}, {1000, -3, false}, {1000, -2, false}, {1000, -3, false},  // 3000 ms: still suppressed
        {1, -3, true},                                                           // 3001 ms: printed
        {2999, -3, false}, {2, -2, true},
    };
    // Prints fall at 0, 3001 and 6002 ms; the call at 6000 ms is only 2999 ms after the last
    // print. Code -2 is suppressed at 2000 ms although only -3 was printed before, so the code is
    // not part of the key.
    for (const Step& s : steps) {
        clock_.AdvanceMs(s.advanceMs);
        EXPECT_EQ(!Log(s.code, "Motor 3", 1).empty(), s.printed) << "after +" << s.advanceMs << " ms, code " << s.code;
    }
}

TEST_F(LoggerTest, HierarchiesAndOriginsHaveSeparateWindows) {
    EXPECT_NE(Log(-3, "Motor 3", 1), "");
    EXPECT_NE(Log(-3, "Motor 3", 2), "");
    EXPECT_NE(Log(-3, "Motor 4", 1), "");
    EXPECT_EQ(Log(-3, "Motor 4", 1), "");
}

TEST_F(LoggerTest, AWallClockStepBackwardsDoesNotSilenceTheLog) {
    EXPECT_NE(Log(-3, "Motor 3", 1), "");
    // Puts the wall clock back one hour. An age measured on it would be negative and keep the
    // record suppressed, so the window has to follow the steady time.
    clock_.StepSystemMs(-3600 * 1000);
    clock_.AdvanceMs(3001);
    EXPECT_NE(Log(-3, "Motor 3", 1), "");
}

TEST_F(LoggerTest, RecordLineHoldsEveryFieldAndFlattensTheTrace) {
    // Both line breaks in the trace become colons, giving "first:second:", and the line then ends
    // with a single line break of its own.
    const LogRecord record(-601, "Motor 3", "Set", "first\nsecond\n", 1);
    const std::string expectedTime =
        std::to_string(record.timeMs / 1000) + "." + std::to_string(record.timeMs % 1000) + ": ThreadID: ";
    // A search limited to position 0 tests for a prefix. The thread ID after it varies, so only
    // the start and the end of the line are compared.
    EXPECT_EQ(record.line.rfind(expectedTime, 0), 0u) << record.line;
    const std::string expectedTail =
        ": Origin: Motor 3 Set: Handle passed into function did not match handle in stored dictionary"
        ": Error Code: -601: Stack Trace: first:second:\n";
    // Must stop the test on failure: a shorter line would make the subtraction below wrap and
    // substr throw.
    ASSERT_GE(record.line.size(), expectedTail.size());
    EXPECT_EQ(record.line.substr(record.line.size() - expectedTail.size()), expectedTail);
    EXPECT_EQ(record.shortDescription, "Handle passed into function is incorrect");

    // Code 10 leaves the record's texts empty, and a null trace is accepted.
    const LogRecord silent(10, "Motor 3", "Set", nullptr, 1);
    EXPECT_TRUE(silent.line.empty());
    EXPECT_TRUE(silent.shortDescription.empty());
}

TEST_F(LoggerTest, ObserverSeesSuppressedRecordsToo) {
    std::vector<std::string> labels;
    Logger::GetInstance().SetObserverForTesting([&](const LogRecord& r) { labels.push_back(r.function); });
    Log(-601, "Motor 3", 1, "First");
    // Suppressed on the console, since only the function name differs and the clock stands still,
    // but the observer still gets it.
    Log(-601, "Motor 3", 1, "Second");
    // The observer holds a reference to labels, so it is removed before labels goes out of scope.
    Logger::GetInstance().SetObserverForTesting({});
    EXPECT_EQ(labels, (std::vector<std::string>{"First", "Second"}));
}

TEST_F(LoggerTest, LabViewFilterAnswersWithoutPrintingOnItsOwnTable) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(c_LabVIEW_FilterMessage(-3, "LV origin", nullptr), 1);
    EXPECT_EQ(c_LabVIEW_FilterMessage(-3, "LV origin", nullptr), 0);
    // Exactly 3000 ms is still inside the window; one more millisecond opens it, as for the logger
    // itself.
    clock_.AdvanceMs(3000);
    EXPECT_EQ(c_LabVIEW_FilterMessage(-3, "LV origin", nullptr), 0);
    clock_.AdvanceMs(1);
    EXPECT_EQ(c_LabVIEW_FilterMessage(-3, "LV origin", nullptr), 1);
    EXPECT_EQ(c_LabVIEW_FilterMessage(0, "LV origin", nullptr), 0);
    EXPECT_EQ(c_LabVIEW_FilterMessage(10, "other", nullptr), 0);
    // Ends the capture over all filter calls, which has to happen before Log starts its own.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Showing through the filter does not suppress the logger's own print (hierarchy 2 there too).
    EXPECT_NE(Log(-3, "LV origin", 2), "");
}

TEST(LoggerThreads, ConcurrentFirstUseAndLoggingAreSafe) {
    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            // Eight threads share three origins; threads 0, 3 and 6 all log as "Device 0", so they
            // compete for one window.
            const std::string origin = "Device " + std::to_string(t % 3);
            for (int i = 0; i < 200; ++i) c_Logger_Log(-3, origin.c_str(), "Op", 1, nullptr);
        });
    }
    // All threads must be done before the capture is read, or late output would be missing from
    // it.
    for (auto& th : threads) th.join();
    const std::string out = testing::internal::GetCapturedStdout();
    // Each origin prints at least once; racing first logs of one key may both print.
    for (int d = 0; d < 3; ++d) EXPECT_NE(out.find("Device " + std::to_string(d) + " Op"), std::string::npos);
}
