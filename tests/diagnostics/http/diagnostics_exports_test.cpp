// The lifecycle exports on the process-wide server (each test runs in its own process).
#include "zorv_aldrith/diagnostics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "diagnostics/backend/diag_log.h"
#include "diagnostics/http/aldrith_diagnostics_server.h"
#include "support/wait_until.h"

using zorv::aldrith::diagnostics::AldrithDiagnosticsServer;
using zorv::aldrith::diagnostics::DiagLog;

namespace {

// The search resumes one character after each hit, so overlapping matches count separately: "aa"
// occurs twice in "aaa".
int CountOccurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Waits for a state the server thread reaches on its own; false after a generous bound.
bool WaitForState(AldrithDiagnosticsServer* server, uint32_t state) {
    return zorv::aldrith::testing_support::WaitUntil([&] { return server->State() == state; });
}

// The masks are set through static calls and outlast a test's body, so TearDown puts them back
// even when a failed assertion ended the test early.
class DiagnosticsExports : public testing::Test {
protected:
    void SetUp() override { DiagLog::SetMasks(0, 0xFFFFFFFF); }
    void TearDown() override { DiagLog::ResetMasks(); }
};

// No create call comes first: setting the delay makes the server itself, with port 1250. The
// capture has to start before that call, because the server thread may print as soon as it exists.
TEST_F(DiagnosticsExports, NegativeStartDelayFirstStopsTheServerBeforeItListens) {
    testing::internal::CaptureStdout();
    c_Aldrith_Diagnostics_SetSecondsToStart(-1);
    AldrithDiagnosticsServer* server = AldrithDiagnosticsServer::ExistingInstance();
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->Port(), 1250u);
    EXPECT_TRUE(WaitForState(server, AldrithDiagnosticsServer::kStateStopped));
    c_Aldrith_Diagnostics_Dispose();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("=> 2"), std::string::npos) << out;
    EXPECT_FALSE(server->Front().IsOpen());
    // The leading newline in the searched text requires the message to start a line of its own,
    // after some earlier output.
    EXPECT_EQ(CountOccurrences(out, "\n[aldrith-diagnostics] Server shutdown cleanly. (dur:"), 1) << out;
}

// Holds only in a fresh process, since an instance created by an earlier test would still be found
// here.
TEST_F(DiagnosticsExports, DisposeNeverCreatesTheServer) {
    c_Aldrith_Diagnostics_Dispose();
    EXPECT_EQ(AldrithDiagnosticsServer::ExistingInstance(), nullptr);
}

// The long delay keeps the server in state 0, where Create1 still accepts a port and returns 0.
// Without it the server could start before the port is set.
TEST_F(DiagnosticsExports, CreateReturnsTheOneServerAndCreate1SetsItsPortBeforeStart) {
    void* first = c_Aldrith_Diagnostics_Create();
    EXPECT_EQ(c_Aldrith_Diagnostics_Create(), first);
    c_Aldrith_Diagnostics_SetSecondsToStart(3600);  // stays in state 0 for the test
    EXPECT_EQ(c_Aldrith_Diagnostics_Create1(4711), 0);
    auto* server = static_cast<AldrithDiagnosticsServer*>(first);
    EXPECT_EQ(server->Port(), 4711u);
    // 3600 seconds are 3'600'000 ms; the bound leaves 10'000 ms of slack for a slow run.
    EXPECT_GT(server->StartDelayMs(), 3'590'000);
    c_SetAldrithDiagnosticsStartTime(-1);  // the platform's setting forwards, negative stops
    EXPECT_TRUE(WaitForState(server, AldrithDiagnosticsServer::kStateStopped));
    EXPECT_FALSE(server->Front().IsOpen());
}

TEST_F(DiagnosticsExports, ZeroDelayListensAtOnceAndASecondDisposeDoesNothing) {
    EXPECT_EQ(c_Aldrith_Diagnostics_Create1(0), 0);  // port 0: the kernel picks a free port
    c_SetAldrithDiagnosticsStartTime(0);
    auto* server = AldrithDiagnosticsServer::ExistingInstance();
    ASSERT_TRUE(WaitForState(server, AldrithDiagnosticsServer::kStateRunning));
    // Once the server runs, Create1 returns the running state instead of 0 and leaves the port
    // setting as it was.
    EXPECT_EQ(c_Aldrith_Diagnostics_Create1(1), static_cast<int32_t>(AldrithDiagnosticsServer::kStateRunning));
    EXPECT_EQ(server->Port(), 0u);

    // Port() still reports the requested 0, so the port the kernel picked has to come from the
    // listening side.
    const uint16_t port = server->Front().BoundPort();
    ASSERT_NE(port, 0);
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // The kernel completes a connection to a listening socket without waiting for accept, so
    // success shows that the server listens, not that it has served anything.
    EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(client);

    // Capturing starts just before the dispose, so the count covers the output of this call alone.
    testing::internal::CaptureStdout();
    c_Aldrith_Diagnostics_Dispose();
    const std::string first = testing::internal::GetCapturedStdout();
    EXPECT_EQ(CountOccurrences(first, "[aldrith-diagnostics] Server shutdown cleanly. (dur:"), 1) << first;
    EXPECT_EQ(server->State(), AldrithDiagnosticsServer::kStateStopped);
    EXPECT_FALSE(server->Front().IsOpen());

    testing::internal::CaptureStdout();
    c_Aldrith_Diagnostics_Dispose();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The exit handler disposes a server that is still running, and only once.
TEST(DiagnosticsExitHandler, DisposesOnceAtProcessExit) {
    // The threadsafe style runs the test program anew for each child instead of continuing from a
    // fork, which matters because the statements under test start a server thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto exactlyOneCleanShutdown = testing::Truly([](const std::string& err) {
        return CountOccurrences(err, "[aldrith-diagnostics] Server shutdown cleanly. (dur:") == 1;
    });
    // Nothing disposes the server here, so the one shutdown line has to come from the handler that
    // std::exit runs.
    EXPECT_EXIT(
        {
            ::dup2(2, 1);  // the server's lines go to standard output; the death test reads stderr
            c_Aldrith_Diagnostics_Create1(0);
            std::exit(0);
        },
        testing::ExitedWithCode(0), exactlyOneCleanShutdown);
    // The explicit dispose prints the line itself; a count that stays at one shows that the exit
    // handler adds no second shutdown.
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            c_Aldrith_Diagnostics_Create1(0);
            c_Aldrith_Diagnostics_Dispose();
            std::exit(0);
        },
        testing::ExitedWithCode(0), exactlyOneCleanShutdown);
}

}  // namespace
