// The TCP transport over real sockets on 127.0.0.1, with a handler that echoes what it received.
#include "networking/tcp_server.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "diagnostics/backend/diag_log.h"
#include "networking/net_log.h"
#include "networking/test_client.h"
#include "platform/clock.h"
#include "support/wait_until.h"

using testing_support::Get;
using testing_support::Reply;
using testing_support::TestClient;
using zorv::aldrith::testing_support::WaitUntil;
using zorv::aldrith::diagnostics::DiagLog;
using zorv::aldrith::networking::HttpRequest;
using zorv::aldrith::networking::TCPServer;

namespace {

class EchoServer : public TCPServer {
public:
    ~EchoServer() override {
        OpenGate();
        EndLingering();
        StopAndWaitForConnections();
    }

    std::atomic<int> launchFailures{0};  // how many launches to fail before working again
    std::atomic<int> launched{0};        // connections admitted and given a thread
    // Requests for "/hold" are at work in their handler until the gate opens.
    std::atomic<int> holding{0};
    // Requests for "/wait" are at work until their connection is asked to give way.
    std::atomic<int> waiting{0};
    void OpenGate() {
        gateOpen_ = true;
        gateOpen_.notify_all();
    }
    // The next connection's thread, once its connection has ended, lingers until EndLingering:
    // a thread that a loaded machine is slow to end.
    std::atomic<bool> lingerNext{false};
    void EndLingering() {
        *lingerEnds_ = true;
        lingerEnds_->notify_all();
    }

protected:
    std::string HandleRequest(const HttpRequest& request) override {
        if (request.RequestLine().find("/big") != std::string::npos) return std::string(8 * 1024 * 1024, 'b');
        if (request.RequestLine().find("/wait") != std::string::npos) {
            // Waits until its connection gives way (a test's wait at most, should it never be told).
            std::mutex mutex;
            std::condition_variable_any never;
            std::unique_lock<std::mutex> lock(mutex);
            ++waiting;
            never.wait_for(lock, request.givingWay, zorv::aldrith::testing_support::kWaitTimeout, [] { return false; });
            return request.givingWay.stop_requested() ? "gave way" : "never told";
        }
        if (request.RequestLine().find("/hold") != std::string::npos) {
            ++holding;
            gateOpen_.wait(false);
        }
        return request.RequestLine() + "|" + std::to_string(request.body.size());
    }
    std::string HandleInvalidRequest() override { return "invalid"; }
    void LaunchConnection(std::function<void()> serve) override {
        if (launchFailures.load() > 0) {
            --launchFailures;
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        ++launched;
        if (!lingerNext.exchange(false)) return TCPServer::LaunchConnection(std::move(serve));
        // A stopped server lets its threads end by themselves: the lingering one may outlive it.
        TCPServer::LaunchConnection([ends = lingerEnds_, serve = std::move(serve)] {
            serve();
            ends->wait(false);
        });
    }

private:
    std::atomic<bool> gateOpen_{false};
    const std::shared_ptr<std::atomic<bool>> lingerEnds_ = std::make_shared<std::atomic<bool>>(false);
};

// A manual clock installed for one test, so that which connection is furthest behind is decided by
// the test and not by the scheduler.
class ManualTime {
public:
    ManualTime() { zorv::aldrith::platform::SetClockForTesting(&clock_); }
    ~ManualTime() { zorv::aldrith::platform::SetClockForTesting(nullptr); }
    void Advance() { clock_.AdvanceMs(10); }

private:
    zorv::aldrith::platform::ManualClock clock_;
};

class TcpServerTest : public testing::Test {
protected:
    void Start(const TCPServer::Limits& limits = {}) {
        server_.SetLimits(limits);
        ASSERT_EQ(server_.Setup(0), 0);
        port_ = server_.BoundPort();
        ASSERT_NE(port_, 0);
    }
    bool AllConnectionsEnded() {
        return WaitUntil([this] { return server_.ActiveConnections() == 0; });
    }

    // Before the server: the clock is taken away only once every connection thread has ended.
    std::optional<ManualTime> time_;
    EchoServer server_;
    uint16_t port_ = 0;
};

TEST_F(TcpServerTest, RepliesCarryTheFixedHeaderBlockAndTheBodyLength) {
    Start();
    TestClient client(port_);
    ASSERT_TRUE(client.Send(Get("/?x=1")));
    const Reply reply = client.ReadReply();
    ASSERT_TRUE(reply.ok);
    const std::string body = "GET /?x=1 HTTP/1.1|0";
    EXPECT_EQ(reply.header, TCPServer::ReplyHeader(body.size()));
    EXPECT_EQ(reply.header,
              "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nContent-Type: application/json\r\nContent-Length: 20\r\n"
              "Cache-Control: no-cache, no-store\r\n\r\n");
    EXPECT_EQ(reply.body, body);
}

TEST_F(TcpServerTest, KeepAliveServesPipelinedAndSplitRequestsInOrder) {
    Start();
    TestClient client(port_);
    ASSERT_TRUE(client.Send(Get("/1") + "POST /2 HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc" + Get("/3")));
    ASSERT_TRUE(client.Send("GET /4 HT"));
    ASSERT_TRUE(client.Send("TP/1.1\r\n\r"));
    ASSERT_TRUE(client.Send("\n"));
    const std::vector<std::string> expected = {"GET /1 HTTP/1.1|0", "POST /2 HTTP/1.1|3", "GET /3 HTTP/1.1|0",
                                               "GET /4 HTTP/1.1|0"};
    for (const std::string& body : expected) {
        const Reply reply = client.ReadReply();
        ASSERT_TRUE(reply.ok);
        EXPECT_EQ(reply.body, body);
    }
}

// Lines may end in a bare LF, and empty lines between requests are skipped.
TEST_F(TcpServerTest, BareLineFeedsAndEmptyLinesBetweenRequestsAreReadAsHttpAllows) {
    Start();
    TestClient client(port_);
    ASSERT_TRUE(client.Send("\r\nGET /1 HTTP/1.1\nHost: test\n\n\r\n\n" +
                            std::string("POST /2 HTTP/1.1\r\nContent-Length: 3\n\r\nabc\r\n") +
                            "GET /3 HTTP/1.1\r\n\n"));
    for (const std::string body : {"GET /1 HTTP/1.1|0", "POST /2 HTTP/1.1|3", "GET /3 HTTP/1.1|0"}) {
        const Reply reply = client.ReadReply();
        ASSERT_TRUE(reply.ok);
        EXPECT_EQ(reply.body, body);
    }
}

// An empty line after a request starts no header: the connection is idle, not late with a header.
TEST_F(TcpServerTest, AnEmptyLineAfterARequestLeavesTheConnectionIdle) {
    TCPServer::Limits limits;
    limits.request.headerDeadlineMs = 100;
    Start(limits);
    TestClient trailing(port_);
    ASSERT_TRUE(trailing.Send(Get("/1") + "\r\n"));
    ASSERT_TRUE(trailing.ReadReply().ok);
    // A header begun after that empty line is closed at its deadline; by then an empty line taken for
    // a header would have been closed too.
    TestClient late(port_);
    ASSERT_TRUE(late.Send("GET /late HT"));
    EXPECT_TRUE(late.WaitForClose());
    ASSERT_TRUE(trailing.Send(Get("/2")));
    EXPECT_EQ(trailing.ReadReply().body, "GET /2 HTTP/1.1|0");
}

// A peer that says it closes after this request, or speaks HTTP/1.0 without asking to keep the
// connection, is told "Connection: close" and the connection ends right after the reply.
TEST_F(TcpServerTest, APeerThatAsksToCloseIsToldSoAndTheConnectionEndsAfterTheReply) {
    Start();
    const struct {
        const char* name;
        std::string request;
        bool keptAlive;
    } cases[] = {
        {"close", "GET /c HTTP/1.1\r\nConnection: close\r\n\r\n", false},
        {"close among options", "GET /c HTTP/1.1\r\nConnection: TE, Close\r\n\r\n", false},
        {"HTTP/1.0", "GET /c HTTP/1.0\r\n\r\n", false},
        {"HTTP/1.0 keep-alive", "GET /c HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", true},
        {"HTTP/1.1", "GET /c HTTP/1.1\r\n\r\n", true},
    };
    for (const auto& c : cases) {
        TestClient client(port_);
        ASSERT_TRUE(client.Send(c.request));
        const Reply reply = client.ReadReply();
        ASSERT_TRUE(reply.ok) << c.name;
        EXPECT_EQ(reply.header, TCPServer::ReplyHeader(reply.body.size(), c.keptAlive)) << c.name;
        EXPECT_NE(reply.header.find(c.keptAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n"),
                  std::string::npos)
            << c.name;
        if (c.keptAlive) {
            ASSERT_TRUE(client.Send(Get("/next"))) << c.name;
            EXPECT_TRUE(client.ReadReply().ok) << c.name;
        } else {
            // Long before the idle timeout of a minute: the client's own wait is 10 s.
            EXPECT_TRUE(client.WaitForClose()) << c.name;
        }
    }
}

TEST_F(TcpServerTest, UnframableRequestsGetTheInvalidReplyAndTheConnectionCloses) {
    Start();
    const std::string cases[] = {
        "GET / HTTP/1.1\r\nX: " + std::string(9000, 'a'),
        "POST / HTTP/1.1\r\nContent-Length: 9223372036854775808\r\n\r\n",
        "POST / HTTP/1.1\r\nContent-Length: 9000000\r\n\r\n",
        "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
    };
    for (const std::string& request : cases) {
        TestClient client(port_);
        ASSERT_TRUE(client.Send(request));
        const Reply reply = client.ReadReply();
        ASSERT_TRUE(reply.ok) << request.substr(0, 60);
        EXPECT_EQ(reply.body, "invalid");
        EXPECT_TRUE(client.WaitForClose());
    }
    TestClient after(port_);
    ASSERT_TRUE(after.Send(Get("/ok")));
    EXPECT_EQ(after.ReadReply().body, "GET /ok HTTP/1.1|0");
}

TEST_F(TcpServerTest, ExpectContinueGetsTheInterimLineBeforeTheBody) {
    Start();
    TestClient client(port_);
    ASSERT_TRUE(client.Send("POST /up HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\n"));
    char interim[64] = {};
    const std::string expected = "HTTP/1.1 100 Continue\r\n\r\n";
    size_t got = 0;
    while (got < expected.size()) {
        const ssize_t n = ::recv(client.fd(), interim + got, expected.size() - got, 0);
        ASSERT_GT(n, 0);
        got += static_cast<size_t>(n);
    }
    EXPECT_EQ(std::string(interim, got), expected);
    ASSERT_TRUE(client.Send("data"));
    EXPECT_EQ(client.ReadReply().body, "POST /up HTTP/1.1|4");
}

TEST_F(TcpServerTest, SilentPeerTimesOut) {
    TCPServer::Limits limits;
    limits.idleTimeoutMs = 50;
    Start(limits);
    TestClient client(port_);
    ASSERT_TRUE(client.connected());
    EXPECT_TRUE(client.WaitForClose());
    EXPECT_TRUE(AllConnectionsEnded());
}

// A client from another loopback address, the whole of 127.0.0.0/8 being this machine.
std::unique_ptr<TestClient> ClientFrom(uint16_t port, uint32_t source) {
    auto client = std::make_unique<TestClient>(port, 10'000, false);
    EXPECT_TRUE(client->BindSource(source));
    EXPECT_TRUE(client->Connect());
    return client;
}

constexpr uint32_t kPeerA = 0x7F000002;  // 127.0.0.2
constexpr uint32_t kPeerB = 0x7F000003;

// Connections that send nothing are due from their accept: with the clock moved between accepts, the
// first accepted is the furthest behind, and gives way to a newcomer.
TEST_F(TcpServerTest, AtTheCapANewcomerTakesTheSlotOfTheConnectionFurthestBehind) {
    ManualTime& time = time_.emplace();
    TCPServer::Limits limits;
    limits.connections.maxConnections = 2;
    Start(limits);
    std::vector<std::unique_ptr<TestClient>> silent;
    for (uint32_t i = 0; i < 2; ++i) {
        silent.push_back(ClientFrom(port_, kPeerA + i));
        ASSERT_TRUE(WaitUntil([&] { return server_.ActiveConnections() == silent.size(); }));
        time.Advance();
    }
    auto polite = ClientFrom(port_, kPeerB + 10);
    ASSERT_TRUE(polite->Send(Get("/p")));
    EXPECT_EQ(polite->ReadReply().body, "GET /p HTTP/1.1|0");
    EXPECT_TRUE(silent[0]->WaitForClose());
    ASSERT_TRUE(silent[1]->Send(Get("/kept")));
    EXPECT_EQ(silent[1]->ReadReply().body, "GET /kept HTTP/1.1|0");
}

// A peer whose requests keep its handler at work holds no slot for it: the connection held first
// gives way all the same, once its handler has finished and its reply is sent, saying it closes.
TEST_F(TcpServerTest, AtTheCapAConnectionWhoseHandlerIsAtWorkGivesWayOnceItsReplyIsSent) {
    TCPServer::Limits limits;
    limits.connections.maxConnections = 2;
    Start(limits);
    std::vector<std::unique_ptr<TestClient>> busy;
    for (uint32_t i = 0; i < 2; ++i) {
        busy.push_back(ClientFrom(port_, kPeerA + i));
        // Pipelined: the next request would be taken up at once after the reply.
        ASSERT_TRUE(busy.back()->Send(Get("/hold") + Get("/next")));
        ASSERT_TRUE(WaitUntil([&] { return server_.holding.load() == static_cast<int>(busy.size()); }));
    }
    auto polite = ClientFrom(port_, kPeerB + 10);
    ASSERT_TRUE(polite->Send(Get("/p")));
    ASSERT_TRUE(WaitUntil([this] { return server_.ActiveConnections() == 3; })) << "admitted while both are at work";
    server_.OpenGate();
    EXPECT_EQ(polite->ReadReply().body, "GET /p HTTP/1.1|0");
    const Reply last = busy[0]->ReadReply();
    EXPECT_EQ(last.body, "GET /hold HTTP/1.1|0");
    EXPECT_EQ(last.header, TCPServer::ReplyHeader(last.body.size(), false));
    EXPECT_TRUE(busy[0]->WaitForClose()) << "the pipelined request is not taken up";
    EXPECT_EQ(busy[1]->ReadReply().body, "GET /hold HTTP/1.1|0");
    EXPECT_EQ(busy[1]->ReadReply().body, "GET /next HTTP/1.1|0") << "the other connection keeps its slot";
}

// A handler that waits is told, through its request's stop token, when its connection gives way.
TEST_F(TcpServerTest, AtTheCapAHandlerThatWaitsStopsWaitingWhenItsConnectionGivesWay) {
    TCPServer::Limits limits;
    limits.connections.maxConnections = 1;
    Start(limits);
    auto waiter = ClientFrom(port_, kPeerA);
    ASSERT_TRUE(waiter->Send(Get("/wait")));
    ASSERT_TRUE(WaitUntil([this] { return server_.waiting.load() == 1; }));
    auto polite = ClientFrom(port_, kPeerB);
    ASSERT_TRUE(polite->Send(Get("/p")));
    const Reply last = waiter->ReadReply();
    EXPECT_EQ(last.body, "gave way");
    EXPECT_EQ(last.header, TCPServer::ReplyHeader(last.body.size(), false));
    EXPECT_TRUE(waiter->WaitForClose());
    EXPECT_EQ(polite->ReadReply().body, "GET /p HTTP/1.1|0");
}

// A peer may close its sending side once its request is sent. Until its reply has gone, its
// connection holds its slot and is ranked by its pace like any other: such peers cannot fill the
// table and keep newcomers out, and the one that gives way stops sending at once.
TEST_F(TcpServerTest, AHalfClosedPeerWhoseReplyIsStillBeingSentKeepsItsSlotAndGivesWayInTurn) {
    TCPServer::Limits limits;
    limits.connections.maxConnections = 2;
    limits.connections.maxLeaving = 1;
    limits.sendTimeoutMs = 600'000;  // only giving way ends a connection whose peer reads nothing
    Start(limits);
    std::vector<std::unique_ptr<TestClient>> halfClosed;
    for (std::size_t i = 0; i < 3; ++i) {
        halfClosed.push_back(std::make_unique<TestClient>(port_, 10'000, false));
        int small = 4096;  // the reply waits for the peer after a few hundred KiB
        ::setsockopt(halfClosed.back()->fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        ASSERT_TRUE(halfClosed.back()->BindSource(kPeerA) && halfClosed.back()->Connect());
        ASSERT_TRUE(halfClosed.back()->Send(Get("/big")));
        ::shutdown(halfClosed.back()->fd(), SHUT_WR);
        if (i < 2) {
            // Its reply is under way (and waits for the peer) before the next one comes.
            ASSERT_TRUE(WaitUntil([&] {
                char first;
                return ::recv(halfClosed.back()->fd(), &first, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
            }));
        }
    }
    ASSERT_TRUE(WaitUntil([this] { return server_.launched.load() == 3; })) << "the third was admitted";
    // Its peer reads nothing meanwhile: the one that gives way ends without waiting for it.
    ASSERT_TRUE(WaitUntil([this] { return server_.ActiveConnections() == 2; })) << "one gave way and ended";
    std::size_t received = 0;
    EXPECT_TRUE(halfClosed[0]->WaitForClose(&received)) << "the one held first gave way to the third";
    // What the kernel held by then (a few hundred KiB to a few MiB), not the whole 8 MiB.
    EXPECT_LT(received, std::size_t{4 * 1024 * 1024}) << "and stopped sending without waiting for its peer";
    auto polite = ClientFrom(port_, kPeerB);
    ASSERT_TRUE(polite->Send(Get("/p")));
    EXPECT_EQ(polite->ReadReply().body, "GET /p HTTP/1.1|0");
    EXPECT_TRUE(halfClosed[1]->WaitForClose());
}

// A reply to HEAD is its header block alone: the next reply follows it at once.
TEST_F(TcpServerTest, AReplyToHeadCarriesNoBody) {
    Start();
    TestClient client(port_);
    ASSERT_TRUE(client.Send("HEAD /h HTTP/1.1\r\n\r\n" + Get("/after")));
    const Reply head = client.ReadReply(true);
    ASSERT_TRUE(head.ok);
    EXPECT_EQ(head.header, TCPServer::ReplyHeader(std::string("HEAD /h HTTP/1.1|0").size()));
    const Reply after = client.ReadReply();
    EXPECT_EQ(after.header, TCPServer::ReplyHeader(after.body.size()));
    EXPECT_EQ(after.body, "GET /after HTTP/1.1|0");
}

// A connection found slow is closed, and that is all: its address is served on its next connection
// as any other, even when every slot is taken.
TEST_F(TcpServerTest, AnAddressWhoseConnectionWasClosedForSlownessIsServedAsAnyOther) {
    TCPServer::Limits limits;
    limits.connections.maxConnections = 3;
    limits.request.headerDeadlineMs = 50;
    Start(limits);
    auto slow = ClientFrom(port_, kPeerA);
    ASSERT_TRUE(slow->Send("GET /slow HTTP/1.1\r\nX-Slow: "));
    std::vector<std::unique_ptr<TestClient>> others;
    for (uint32_t i = 0; i < 2; ++i) others.push_back(ClientFrom(port_, kPeerB + i));
    EXPECT_TRUE(slow->WaitForClose());
    others.push_back(ClientFrom(port_, kPeerB + 2));
    ASSERT_TRUE(WaitUntil([this] { return server_.ActiveConnections() == 3; }));
    for (int poll = 0; poll < 3; ++poll) {
        auto again = ClientFrom(port_, kPeerA);
        ASSERT_TRUE(again->Send(Get("/again")));
        EXPECT_EQ(again->ReadReply().body, "GET /again HTTP/1.1|0") << "poll " << poll;
    }
}

TEST_F(TcpServerTest, RequestsThatTrickleAreClosedAtTheirDeadlines) {
    TCPServer::Limits limits;
    limits.request.headerDeadlineMs = 300;
    limits.request.bodyPace.graceMs = 300;
    Start(limits);
    const struct {
        const char* name;
        std::string start;
        bool answered;  // an unfinished body is refused; an unfinished header block gets no reply
    } cases[] = {
        {"header", "GET / HTTP/1.1\r\nX-Slow: ", false},
        {"body", "POST / HTTP/1.1\r\nContent-Length: 100000\r\n\r\n", true},
    };
    for (const auto& c : cases) {
        TestClient client(port_);
        ASSERT_TRUE(client.Send(c.start));
        // A byte every 20 ms: every read of the server gets something, far within the body's
        // 1 s gap, and the idle timeout (a minute) never runs out.
        std::atomic<bool> done{false};
        std::thread trickle([&] {
            while (!done.load() && client.Send("x")) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        });
        const Reply reply = client.ReadReply();
        EXPECT_EQ(reply.ok, c.answered) << c.name;
        if (c.answered) {
            EXPECT_EQ(reply.body, "invalid") << c.name;
        }
        // Closed before the client's own 10 s timeout, so not by the idle timeout.
        EXPECT_TRUE(client.WaitForClose()) << c.name;
        done = true;
        trickle.join();
    }
    EXPECT_TRUE(AllConnectionsEnded());
}

// Bodies are charged as their bytes come. When bytes do not fit, the body furthest behind gives way
// (here, both far enough ahead, the one started first): it is refused with the invalid reply before
// its connection closes, whether it asked for room itself or another body did, and what it held comes
// back.
TEST_F(TcpServerTest, ABodyThatGivesWayIsRefusedBeforeItsConnectionClosesAndItsMemoryComesBack) {
    zorv::aldrith::networking::BodyBudget budget(80);
    TCPServer::Limits limits;
    limits.request.bodyBudget = &budget;
    Start(limits);
    const std::string post80 = "POST /p HTTP/1.1\r\nContent-Length: 80\r\n\r\n";
    for (const bool firstAsks : {true, false}) {
        const std::string name = firstAsks ? "the body asking gives way" : "another body gives way";
        TestClient first(port_);
        ASSERT_TRUE(first.Send(post80 + std::string(10, 'a'))) << name;
        ASSERT_TRUE(WaitUntil([&] { return budget.InUse() == 10; })) << name;
        TestClient second(port_);
        ASSERT_TRUE(second.Send(post80 + std::string(70, 'b'))) << name;
        ASSERT_TRUE(WaitUntil([&] { return budget.InUse() == 80; })) << name;
        ASSERT_TRUE(firstAsks ? first.Send(std::string(40, 'a')) : second.Send(std::string(10, 'b'))) << name;
        EXPECT_EQ(first.ReadReply().body, "invalid") << name;
        EXPECT_TRUE(first.WaitForClose()) << name;
        if (firstAsks) {
            ASSERT_TRUE(second.Send(std::string(10, 'b'))) << name;
        }
        EXPECT_EQ(second.ReadReply().body, "POST /p HTTP/1.1|80") << name;
        second.Close();
        EXPECT_TRUE(AllConnectionsEnded()) << name;
        EXPECT_EQ(budget.InUse(), 0u) << name;
    }
}

TEST_F(TcpServerTest, PeerThatLeavesMidReplyOnlyEndsItsOwnConnection) {
    Start();
    {
        TestClient client(port_);
        ASSERT_TRUE(client.Send(Get("/big")));
        ::shutdown(client.fd(), SHUT_WR);  // the server's side half-closes, so a reset means EPIPE
        char some[100];
        ASSERT_GT(::recv(client.fd(), some, sizeof some, 0), 0);
    }  // closed with most of the 8 MiB reply unread: the server's send fails without a signal
    EXPECT_TRUE(AllConnectionsEnded());
    TestClient next(port_);
    ASSERT_TRUE(next.Send(Get("/next")));
    EXPECT_EQ(next.ReadReply().body, "GET /next HTTP/1.1|0");
}

TEST_F(TcpServerTest, LargeRepliesArriveWholeAndEverySocketIsCloseOnExec) {
    Start();
    TestClient client(port_);
    ASSERT_TRUE(client.Send(Get("/big") + Get("/small")));
    const Reply big = client.ReadReply();
    ASSERT_TRUE(big.ok);
    EXPECT_EQ(big.body, std::string(8 * 1024 * 1024, 'b'));
    EXPECT_EQ(client.ReadReply().body, "GET /small HTTP/1.1|0");

    // The listener and the accepted socket live in this process too: none may leak into a child.
    int sockets = 0;
    DIR* fds = ::opendir("/proc/self/fd");
    ASSERT_NE(fds, nullptr);
    for (dirent* entry; (entry = ::readdir(fds)) != nullptr;) {
        const int fd = std::atoi(entry->d_name);
        char target[64] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        if (entry->d_name[0] == '.' || ::readlink(link.c_str(), target, sizeof target - 1) <= 0) continue;
        if (std::string(target).rfind("socket:", 0) != 0) continue;
        ++sockets;
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "descriptor " << fd;
    }
    ::closedir(fds);
    EXPECT_GE(sockets, 3);  // listener, accepted connection, client
}

TEST_F(TcpServerTest, PeerThatNeverReadsIsDroppedAfterTheSendTimeout) {
    TCPServer::Limits limits;
    limits.sendTimeoutMs = 50;
    Start(limits);
    TestClient client(port_);
    int small = 4096;
    ::setsockopt(client.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ASSERT_TRUE(client.Send(Get("/big")));
    ASSERT_TRUE(WaitUntil([this] { return server_.ActiveConnections() == 1; }));
    EXPECT_TRUE(AllConnectionsEnded());
}

TEST_F(TcpServerTest, CloseShutsEveryConnectionDownOnceAndSetupCanOpenAgain) {
    Start();
    TestClient a(port_), b(port_);
    ASSERT_TRUE(a.Send(Get("/a")));
    ASSERT_TRUE(b.Send(Get("/b")));
    ASSERT_TRUE(a.ReadReply().ok);
    ASSERT_TRUE(b.ReadReply().ok);

    DiagLog::SetMasks(0, 8);
    testing::internal::CaptureStdout();
    server_.Close();
    EXPECT_FALSE(server_.IsOpen());
    EXPECT_TRUE(a.WaitForClose());
    EXPECT_TRUE(b.WaitForClose());
    EXPECT_TRUE(AllConnectionsEnded());
    const std::string out = testing::internal::GetCapturedStdout();
    DiagLog::ResetMasks();
    int freed = 0, removed = 0;
    for (size_t at = out.find("FreeAll port "); at != std::string::npos; at = out.find("FreeAll port ", at + 1)) ++freed;
    for (size_t at = out.find("Removed port "); at != std::string::npos; at = out.find("Removed port ", at + 1)) ++removed;
    EXPECT_EQ(freed, 2) << out;
    EXPECT_EQ(removed, 2) << out;
    EXPECT_NE(out.find("[aldrith-tcp] Closed listener"), std::string::npos) << out;

    ASSERT_EQ(server_.Setup(0), 0);
    TestClient again(server_.BoundPort());
    ASSERT_TRUE(again.Send(Get("/again")));
    EXPECT_TRUE(again.ReadReply().ok);
}

TEST_F(TcpServerTest, PortInUseFailsSetupWithBindError) {
    Start();
    EchoServer second;
    DiagLog::SetMasks(0, 8);
    testing::internal::CaptureStdout();
    EXPECT_EQ(second.Setup(port_), TCPServer::kSetupBindFailed);
    const std::string out = testing::internal::GetCapturedStdout();
    DiagLog::ResetMasks();
    EXPECT_NE(out.find("[aldrith-tcp] Setup failed with error: -3\r\n"), std::string::npos) << out;
    EXPECT_FALSE(second.IsOpen());
}

TEST_F(TcpServerTest, FailureToStartAConnectionThreadClosesOnlyThatConnection) {
    Start();
    server_.launchFailures = 1;
    TestClient refused(port_);
    EXPECT_TRUE(refused.WaitForClose());
    EXPECT_TRUE(AllConnectionsEnded());
    TestClient served(port_);
    ASSERT_TRUE(served.Send(Get("/ok")));
    EXPECT_TRUE(served.ReadReply().ok);
}

// A connection that has left the table still has its thread until that thread ends, and the thread
// counts against the bound on threads until then: a newcomer is refused rather than go past it.
TEST_F(TcpServerTest, AThreadStillEndingCountsAgainstTheBoundOnThreads) {
    TCPServer::Limits limits;
    limits.connections.maxConnections = 2;
    limits.connections.maxLeaving = 0;
    Start(limits);
    server_.lingerNext = true;
    {
        TestClient gone(port_);
        ASSERT_TRUE(gone.Send(Get("/gone")));
        ASSERT_TRUE(gone.ReadReply().ok);
    }
    ASSERT_TRUE(AllConnectionsEnded());
    TestClient kept(port_);
    ASSERT_TRUE(kept.Send(Get("/kept")));
    ASSERT_TRUE(kept.ReadReply().ok);
    // One connection in a table of two, but two threads: a third would go past the bound.
    TestClient refused(port_);
    EXPECT_TRUE(refused.WaitForClose());
    // Once that thread has ended, its place is free again.
    server_.EndLingering();
    EXPECT_TRUE(WaitUntil([this] {
        TestClient served(port_);
        return served.Send(Get("/served")) && served.ReadReply().body == "GET /served HTTP/1.1|0";
    }));
    ASSERT_TRUE(kept.Send(Get("/again")));
    EXPECT_TRUE(kept.ReadReply().ok);
}

void IgnoreSignal(int) {}

// Every thread of the process but the caller.
std::vector<pid_t> OtherThreads() {
    std::vector<pid_t> others;
    const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) return others;
    for (dirent* entry; (entry = ::readdir(tasks)) != nullptr;) {
        const pid_t tid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (tid > 0 && tid != self) others.push_back(tid);
    }
    ::closedir(tasks);
    return others;
}

// Interrupts the threads, once, out of any blocking call: a handler installed without SA_RESTART
// makes such calls fail with EINTR.
void Interrupt(const std::vector<pid_t>& threads) {
    struct sigaction action {};
    action.sa_handler = IgnoreSignal;
    ::sigaction(SIGUSR1, &action, nullptr);
    for (const pid_t tid : threads) ::syscall(SYS_tgkill, ::getpid(), tid, SIGUSR1);
}

std::size_t ThreadsOfThisProcess() {
    std::size_t threads = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) return 0;
    for (dirent* entry; (entry = ::readdir(tasks)) != nullptr;) threads += entry->d_name[0] != '.';
    ::closedir(tasks);
    return threads;
}

std::atomic<bool> acceptFailureLogged{false};

void RecordAcceptFailure(const char*, const char* format, va_list) {
    if (std::string_view(format).starts_with("accept failed")) acceptFailureLogged = true;
}

TEST_F(TcpServerTest, AcceptLoopSurvivesRunningOutOfDescriptors) {
    TCPServer::Limits limits;
    limits.acceptRetryMs = 5;
    Start(limits);
    const std::size_t serverThreads = ThreadsOfThisProcess();
    {
        // The accept thread is running before descriptors run out.
        TestClient warm(port_);
        ASSERT_TRUE(warm.Send(Get("/warm")));
        ASSERT_TRUE(warm.ReadReply().ok);
    }
    // Nothing but the accept loop may run while descriptors are out: the sanitizers' own checks need
    // one. So the warm connection's thread must be gone, not only its connection.
    ASSERT_TRUE(AllConnectionsEnded());
    ASSERT_TRUE(WaitUntil([&] { return ThreadsOfThisProcess() <= serverThreads; }));
    const std::vector<pid_t> others = OtherThreads();
    TestClient client(port_, 10'000, false);
    zorv::aldrith::networking::SetNetLogHook(RecordAcceptFailure);

    // Take every free descriptor (under a lowered limit), so that accept fails for want of one.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit lowered{256, limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::vector<int> hogs;
    for (int fd; (fd = ::dup(0)) >= 0;) hogs.push_back(fd);
    // An accept already waiting holds the descriptor it will return: interrupted, it lets it go, and
    // waits again without one.
    Interrupt(others);
    // Completed by the kernel; the server cannot take it yet. Nothing returns early until every
    // descriptor is back.
    const bool sent = client.Connect() && client.Send(Get("/later"));
    const bool failed = sent && WaitUntil([] { return acceptFailureLogged.load(); });
    for (int fd : hogs) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    zorv::aldrith::networking::SetNetLogHook(nullptr);
    ASSERT_FALSE(hogs.empty());
    ASSERT_TRUE(sent);
    ASSERT_TRUE(failed);

    EXPECT_EQ(client.ReadReply().body, "GET /later HTTP/1.1|0");
}

TEST_F(TcpServerTest, InterruptedCallsAreResumed) {
    Start();
    TestClient keepAlive(port_);
    ASSERT_TRUE(keepAlive.Send(Get("/1")));
    ASSERT_TRUE(keepAlive.ReadReply().ok);

    // Blocked accept and recv calls fail with EINTR.
    Interrupt(OtherThreads());

    ASSERT_TRUE(keepAlive.Send(Get("/2")));
    EXPECT_EQ(keepAlive.ReadReply().body, "GET /2 HTTP/1.1|0");
    TestClient fresh(port_);
    ASSERT_TRUE(fresh.Send(Get("/3")));
    EXPECT_EQ(fresh.ReadReply().body, "GET /3 HTTP/1.1|0");
}

TEST(TcpServerLifetime, DestroyingTheServerWaitsForItsConnections) {
    uint16_t port;
    auto server = std::make_unique<EchoServer>();
    ASSERT_EQ(server->Setup(0), 0);
    port = server->BoundPort();
    TestClient client(port);
    ASSERT_TRUE(client.Send(Get("/x")));
    ASSERT_TRUE(client.ReadReply().ok);
    server.reset();  // the connection thread must be gone before the handler is
    EXPECT_TRUE(client.WaitForClose());
}

}  // namespace
