// The start-up state machine driven tick by tick, without the server thread.
#include "diagnostics/http/aldrith_diagnostics_server.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics/backend/diag_log.h"

using zorv::aldrith::diagnostics::AldrithDiagnosticsServer;
using zorv::aldrith::diagnostics::DiagLog;

namespace {

constexpr int kTick = AldrithDiagnosticsServer::kTickPeriodMs;

// getline removes the "\n" but keeps a "\r" before it, which the check for the listener's error
// line depends on.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A listening socket on a port the kernel picks, so that the server finds it taken.
class PortBlocker {
public:
    // The address is zeroed, so its port is 0 and the kernel chooses one; getsockname then reads
    // back which.
    PortBlocker() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(fd_, 1), 0);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~PortBlocker() { Release(); }
    // May be called more than once: the descriptor is reset to -1, so the destructor does not
    // close a number that may by then belong to something else. The port number stays readable
    // afterwards.
    void Release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

class ServerLifecycle : public testing::Test {
protected:
    // Every line on standard output, without the print sink's extra location line.
    void SetUp() override { DiagLog::SetMasks(0, 0xFFFFFFFF); }
    void TearDown() override { DiagLog::ResetMasks(); }

    // Counts the tick that changes the state as well. The limit keeps a server that never moves
    // from looping forever, and the count is then maxTicks.
    static void TickUntilStateChanges(AldrithDiagnosticsServer& server, int maxTicks, int* ticks) {
        const uint32_t before = server.State();
        for (*ticks = 0; *ticks < maxTicks && server.State() == before; ++*ticks) server.Tick(kTick);
    }
};

// Each tick takes 10 ms off the delay, and the start needs a delay already below zero when the
// tick begins. From 5000 the delay is 0 after 500 ticks and -10 after 501, so tick 502 requests
// the start.
TEST_F(ServerLifecycle, DefaultDelayOpensThePortOnTheFiveHundredAndSecondTick) {
    testing::internal::CaptureStdout();
    AldrithDiagnosticsServer server(0);  // port 0: the kernel picks a free one
    EXPECT_EQ(server.StartDelayMs(), 5000);
    int ticks = 0;
    TickUntilStateChanges(server, 1000, &ticks);
    EXPECT_EQ(ticks, 502);
    EXPECT_EQ(server.State(), AldrithDiagnosticsServer::kStateStartRequested);
    server.Tick(kTick);
    EXPECT_EQ(server.State(), AldrithDiagnosticsServer::kStateOpening);
    server.Tick(kTick);
    EXPECT_EQ(server.State(), AldrithDiagnosticsServer::kStateRunning);
    EXPECT_TRUE(server.Front().IsOpen());
    EXPECT_NE(server.Front().BoundPort(), 0);
    // Enough ticks in the running state to bring one poll, which prints the num1/num2 line
    // expected last.
    for (int i = 0; i < AldrithDiagnosticsServer::kPollEveryTicks; ++i) server.Tick(kTick);
    std::vector<std::string> lines;
    for (const std::string& line : Lines(testing::internal::GetCapturedStdout())) {
        if (line.rfind("[aldrith-tcp]", 0) != 0) lines.push_back(line);  // the listener's own lines
    }

    // The first tick logs "0 => 0" although the state stays the same. The running line names the
    // configured port, here 0, and not the one the kernel picked.
    const std::vector<std::string> expected = {
        "[aldrith-bootstrap] State Transition0 => 0",
        "[aldrith-bootstrap] State Transition0 => 1",
        "[aldrith-bootstrap] State Transition1 => 2",
        "[aldrith-diagnostics] Server 1.9.1 (Aug 19 2022,15:51:05) running on port: 0",
        "[aldrith-bootstrap] State Transition2 => 3",
        "[aldrith-bootstrap] num1=0, num2=0, ",
    };
    EXPECT_EQ(lines, expected);
}

// The first tick finds a delay of 0, which is not yet below zero, and lowers it to -10; the second
// tick sees that and requests the start.
TEST_F(ServerLifecycle, ZeroDelayStartsOnTheSecondTick) {
    AldrithDiagnosticsServer server(0);
    server.SetSecondsToStart(0);
    server.Tick(kTick);
    EXPECT_EQ(server.State(), AldrithDiagnosticsServer::kStateWaiting);
    EXPECT_EQ(server.StartDelayMs(), -10);
    server.Tick(kTick);
    EXPECT_EQ(server.State(), AldrithDiagnosticsServer::kStateStartRequested);
}

TEST_F(ServerLifecycle, StartDelaySecondsAreWidenedAndClamped) {
    AldrithDiagnosticsServer server(0);
    server.SetSecondsToStart(3);
    EXPECT_EQ(server.StartDelayMs(), 3000);
    // The largest count of seconds times 1000 does not fit 32 bits and would wrap to -1000. The
    // tick below would then see an expired delay and leave the waiting state.
    server.SetSecondsToStart(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(server.StartDelayMs(), std::numeric_limits<int32_t>::max());
    server.Tick(kTick);
    EXPECT_EQ(server.State(), AldrithDiagnosticsServer::kStateWaiting);
}

TEST_F(ServerLifecycle, PortCanChangeOnlyBeforeTheServerStarts) {
    AldrithDiagnosticsServer server(0);
    // The return value is the state at the time of the call: waiting means that the port was taken
    // over, any later state that it was left alone.
    EXPECT_EQ(server.SetPortBeforeStart(0), AldrithDiagnosticsServer::kStateWaiting);
    server.SetSecondsToStart(0);
    // With no delay, four ticks are needed: one uses up the delay, and the others lead to start
    // requested, opening and running.
    for (int i = 0; i < 4; ++i) server.Tick(kTick);
    ASSERT_EQ(server.State(), AldrithDiagnosticsServer::kStateRunning);
    EXPECT_EQ(server.SetPortBeforeStart(4321), AldrithDiagnosticsServer::kStateRunning);
    EXPECT_EQ(server.Port(), 0u);
}

TEST_F(ServerLifecycle, TakenPortIsRetriedEveryTickAndReportedOnce) {
    PortBlocker blocker;
    AldrithDiagnosticsServer server(blocker.port());
    server.SetSecondsToStart(0);
    testing::internal::CaptureStdout();
    // Three ticks only reach the opening state; the first attempt to open the port comes with the
    // fourth. The five ticks that follow are therefore five failures.
    for (int i = 0; i < 3; ++i) server.Tick(kTick);
    ASSERT_EQ(server.State(), AldrithDiagnosticsServer::kStateOpening);
    for (int i = 0; i < 5; ++i) server.Tick(kTick);
    EXPECT_EQ(server.State(), AldrithDiagnosticsServer::kStateOpening);
    EXPECT_EQ(server.OpenFailureCount(), 5u);
    blocker.Release();
    // The retry needs no new request: the first tick after the port is free opens it.
    server.Tick(kTick);
    EXPECT_EQ(server.State(), AldrithDiagnosticsServer::kStateRunning);
    const std::string out = testing::internal::GetCapturedStdout();

    const std::string port = std::to_string(blocker.port());
    const std::string firstFailure =
        "[aldrith-diagnostics] Server 1.9.1 (Aug 19 2022,15:51:05) first attempt to open server failed at port " + port;
    // Two messages with different rules: the server reports only its first failure, while the
    // listener prints its error on each of the five attempts.
    int failureLines = 0, setupErrors = 0;
    for (const std::string& line : Lines(out)) {
        failureLines += line == firstFailure;
        setupErrors += line == "[aldrith-tcp] Setup failed with error: -3\r";
    }
    EXPECT_EQ(failureLines, 1);
    EXPECT_EQ(setupErrors, 5);
    EXPECT_NE(out.find("running on port: " + port), std::string::npos);
}

TEST_F(ServerLifecycle, StopRequestEndsInStoppedStateWithinOneTickFromAnyEarlierState) {
    // One tick is left out because the state is then still 0, as with none.
    for (int ticksBeforeStop : {0, 2, 3, 4}) {  // states 0, 1, 2 and 3
        AldrithDiagnosticsServer server(0);
        server.SetSecondsToStart(0);
        for (int i = 0; i < ticksBeforeStop; ++i) server.Tick(kTick);
        server.Shutdown(false);
        server.Tick(kTick);
        EXPECT_EQ(server.State(), AldrithDiagnosticsServer::kStateStopped) << ticksBeforeStop;
        // Matters most after four ticks, when the port was already open and the stop has to close
        // it.
        EXPECT_FALSE(server.Front().IsOpen());
        server.Tick(kTick);  // stopped: ticks do nothing
        EXPECT_EQ(server.State(), AldrithDiagnosticsServer::kStateStopped);
    }
}

TEST_F(ServerLifecycle, ThreadStopsOnNegativeDelayAndDisposeReportsACleanShutdown) {
    AldrithDiagnosticsServer server(0);
    server.StartThread();
    // Set while the default delay of 5000 ms is still running, so the thread stops from the
    // waiting state.
    server.SetSecondsToStart(-1);
    // Starts after the thread, so its first lines may be lost. The checks therefore count one line
    // and look for the absence of another, and do not compare the whole output.
    testing::internal::CaptureStdout();
    server.Dispose();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(server.State(), AldrithDiagnosticsServer::kStateStopped);
    int cleanLines = 0;
    for (const std::string& line : Lines(out)) {
        // The duration varies, so only the start of the line and its closing bracket are compared.
        // back() is reached only once the prefix has matched, so it is not called on an empty
        // line.
        cleanLines += line.rfind("[aldrith-diagnostics] Server shutdown cleanly. (dur:", 0) == 0 && line.back() == ')';
    }
    EXPECT_EQ(cleanLines, 1) << out;
    EXPECT_EQ(out.find("=> 2"), std::string::npos) << out;  // never began to open the port
}

}  // namespace
