/*
 * Captures standard output to check which sinks DiagLog writes a line to and how it builds that
 * line. SetMasks takes the print sink's mask first and the standard output mask second. Both sinks
 * end up in the captured text, where the print sink's lines are known by their extra tab and
 * newline. The masks are shared state, so the fixture resets them after each test.
 */
#include "diagnostics/backend/diag_log.h"

#include <gtest/gtest.h>

#include <string>

using zorv::aldrith::diagnostics::DiagLog;

namespace {

class DiagLogTest : public testing::Test {
protected:
    void TearDown() override { DiagLog::ResetMasks(); }

    // Takes a plain function pointer, so the lambdas passed in cannot capture; whatever they need
    // is built inside them.
    static std::string Capture(void (*write)()) {
        testing::internal::CaptureStdout();
        write();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(DiagLogTest, DefaultMasksSendOnlyCategoryOneToThePrintSink) {
    EXPECT_EQ(Capture([] {
                  DiagLog::LogText(8, "bootstrap", "hidden");
                  DiagLog::LogText(16, "diag", "hidden");
                  DiagLog::LogText(1, "diagnostics", "shown");
              }),
              "[aldrith-diagnostics] shown\n\t\n");
}

TEST_F(DiagLogTest, PrefixDependsOnTheTag) {
    DiagLog::SetMasks(0, 0xFFFFFFFF);
    EXPECT_EQ(Capture([] {
                  DiagLog::LogText(1, "", "plain");
                  DiagLog::LogText(1, "tcp", "tagged");
                  // A null text counts as empty: prefix and newline are still written.
                  DiagLog::LogText(1, "tcp", nullptr);
              }),
              "[aldrith] plain\n[aldrith-tcp] tagged\n[aldrith-tcp] \n");
}

TEST_F(DiagLogTest, MasksChooseTheSinksPerCategory) {
    // As after "enablelog" with levels_ds=0 and levels_pf=8: only verbose lines, on standard output.
    DiagLog::SetMasks(0, 8);
    EXPECT_EQ(Capture([] {
                  DiagLog::LogText(1, "diagnostics", "general");
                  DiagLog::LogText(8, "port", "Added port 7");
                  DiagLog::LogText(32, "config", "read");
              }),
              "[aldrith-port] Added port 7\n");

    // A category in both masks is written once per sink.
    DiagLog::SetMasks(1, 15);
    EXPECT_EQ(Capture([] { DiagLog::LogText(1, "", "twice"); }), "[aldrith] twice\n\t\n[aldrith] twice\n");

    DiagLog::ResetMasks();
    EXPECT_EQ(DiagLog::PrintSinkMask(), 1u);
    EXPECT_EQ(DiagLog::StdoutMask(), 0u);
}

TEST_F(DiagLogTest, FormattedLinesAreCutTo119Characters) {
    DiagLog::SetMasks(0, 1);
    const std::string out = Capture([] {
        const std::string longText(300, 'x');
        DiagLog::Logf(1, "", "num1=%i, %s", 7, longText.c_str());
    });
    // The limit counts the message without its prefix: "num1=7, " takes 8 characters, which leaves
    // 111 of the 300 x's.
    const std::string expectedMessage = "num1=7, " + std::string(119 - 8, 'x');
    EXPECT_EQ(out, "[aldrith] " + expectedMessage + "\n");
}

}  // namespace
