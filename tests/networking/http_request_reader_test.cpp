#include "networking/http_request_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using zorv::aldrith::networking::HttpRequest;
using zorv::aldrith::networking::HttpRequestReader;
using Status = HttpRequestReader::Status;

namespace {

const HttpRequestReader::Limits kLimits{};

// Every request the reader hands out, and the status that stopped it.
struct Drained {
    std::vector<HttpRequest> requests;
    Status last = Status::kNeedMore;
};

Drained Drain(HttpRequestReader& reader) {
    Drained out;
    HttpRequest request;
    while ((out.last = reader.Next(request)) == Status::kRequest) out.requests.push_back(std::move(request));
    return out;
}

void Feed(HttpRequestReader& reader, const std::string& bytes, int64_t nowMs = 0) {
    reader.Append(bytes.data(), bytes.size(), nowMs);
}

TEST(HttpRequestReader, HeaderSplitAcrossReadsIsJoined) {
    HttpRequestReader reader(kLimits);
    const std::string request = "GET /?action=getversion HTTP/1.1\r\nHost: x\r\n\r\n";
    std::vector<HttpRequest> seen;
    for (char c : request) {
        Feed(reader, std::string(1, c));
        Drained d = Drain(reader);
        EXPECT_EQ(d.last, Status::kNeedMore);
        seen.insert(seen.end(), std::make_move_iterator(d.requests.begin()), std::make_move_iterator(d.requests.end()));
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].head, request);
    EXPECT_EQ(seen[0].RequestLine(), "GET /?action=getversion HTTP/1.1");
    EXPECT_EQ(seen[0].body.View(), "");
}

TEST(HttpRequestReader, SeveralRequestsInOneReadComeOutInOrderWithTheirBodies) {
    HttpRequestReader reader(kLimits);
    Feed(reader,
         "POST /a HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello"
         "GET /b HTTP/1.1\r\n\r\n"
         "POST /c HTTP/1.1\r\ncontent-length:3\r\n\r\nxyzGET /d HTTP/1.1\r\n");
    Drained d = Drain(reader);
    EXPECT_EQ(d.last, Status::kNeedMore);
    ASSERT_EQ(d.requests.size(), 3u);
    EXPECT_EQ(d.requests[0].RequestLine(), "POST /a HTTP/1.1");
    EXPECT_EQ(d.requests[0].body.View(), "hello");
    EXPECT_EQ(d.requests[1].RequestLine(), "GET /b HTTP/1.1");
    EXPECT_EQ(d.requests[2].body.View(), "xyz");

    Feed(reader, "\r\n");  // the rest of the fourth request
    d = Drain(reader);
    ASSERT_EQ(d.requests.size(), 1u);
    EXPECT_EQ(d.requests[0].RequestLine(), "GET /d HTTP/1.1");
}

TEST(HttpRequestReader, BodyBytesInTheHeaderReadAreKeptAndTheRestFollows) {
    HttpRequestReader reader(kLimits);
    Feed(reader, "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\n0123");
    EXPECT_EQ(Drain(reader).requests.size(), 0u);
    Feed(reader, "456789");
    Drained d = Drain(reader);
    ASSERT_EQ(d.requests.size(), 1u);
    EXPECT_EQ(d.requests[0].body.View(), "0123456789");
}

TEST(HttpRequestReader, HeaderBlockIsBounded) {
    {
        HttpRequestReader reader(kLimits);
        Feed(reader, "GET / HTTP/1.1\r\nX: " + std::string(kLimits.maxHeaderBytes, 'a'));
        EXPECT_EQ(Drain(reader).last, Status::kHeaderTooLarge);
        Feed(reader, "\r\n\r\nGET / HTTP/1.1\r\n\r\n");  // nothing after a fault is trusted
        EXPECT_EQ(Drain(reader).last, Status::kHeaderTooLarge);
    }
    {
        // Exactly at the limit, blank line included, is still a request.
        HttpRequestReader reader(kLimits);
        const std::string start = "GET / HTTP/1.1\r\nX: ";
        Feed(reader, start + std::string(kLimits.maxHeaderBytes - start.size() - 4, 'a') + "\r\n\r\n");
        EXPECT_EQ(Drain(reader).requests.size(), 1u);
    }
    {
        HttpRequestReader reader(kLimits);
        const std::string start = "GET / HTTP/1.1\r\nX: ";
        Feed(reader, start + std::string(kLimits.maxHeaderBytes - start.size() - 3, 'a') + "\r\n\r\n");
        EXPECT_EQ(Drain(reader).last, Status::kHeaderTooLarge);
    }
}

TEST(HttpRequestReader, AnnouncedLengthsAreCheckedBeforeAnythingIsStored) {
    // The largest body: an 8 MiB file with its multipart framing.
    const uint64_t largest = zorv::aldrith::networking::BodyBudget::kLargestBodyBytes;
    ASSERT_GT(largest, 8u * 1024 * 1024);
    const struct {
        std::string headers;
        Status expected;
    } cases[] = {
        {"Content-Length: " + std::to_string(largest) + "\r\n", Status::kNeedMore},  // the limit itself is accepted
        {"Content-Length: " + std::to_string(largest + 1) + "\r\n", Status::kBodyTooLarge},
        {"Content-Length: 9223372036854775808\r\n", Status::kBodyTooLarge},  // 2^63
        {"Content-Length: 99999999999999999999999999\r\n", Status::kBodyTooLarge},
        {"Content-Length: -1\r\n", Status::kBadFraming},
        {"Content-Length: 12abc\r\n", Status::kBadFraming},
        {"Content-Length:\r\n", Status::kBadFraming},
        {"Content-Length: 4\r\nContent-Length: 5\r\n", Status::kBadFraming},
        {"Content-Length: 4\r\nContent-Length: 4\r\n", Status::kNeedMore},
        {"Transfer-Encoding: chunked\r\n", Status::kBadFraming},
    };
    for (const auto& c : cases) {
        HttpRequestReader reader(kLimits);
        Feed(reader, "POST / HTTP/1.1\r\n" + c.headers + "\r\n");
        EXPECT_EQ(Drain(reader).last, c.expected) << c.headers;
    }
}

TEST(HttpRequestReader, ABodyBlockAfterTooLongAPauseAbandonsTheRequest) {
    HttpRequestReader reader(kLimits);
    Feed(reader, "POST / HTTP/1.1\r\nContent-Length: 6\r\n\r\nab", 5000);
    EXPECT_EQ(Drain(reader).last, Status::kNeedMore);
    Feed(reader, "cd", 6000);  // 1000 ms later: still in time
    EXPECT_EQ(Drain(reader).last, Status::kNeedMore);
    Feed(reader, "ef", 7001);  // 1001 ms later
    Drained d = Drain(reader);
    EXPECT_EQ(d.last, Status::kBodyStalled);
    EXPECT_TRUE(d.requests.empty());
}

TEST(HttpRequestReader, PausesBetweenRequestsDoNotCount) {
    HttpRequestReader reader(kLimits);
    Feed(reader, "GET / HTTP/1.1\r\n\r\n", 0);
    EXPECT_EQ(Drain(reader).requests.size(), 1u);
    Feed(reader, "POST / HTTP/1.1\r\nContent-Length: 2\r\n\r\n", 60'000);
    Feed(reader, "ok", 60'500);
    EXPECT_EQ(Drain(reader).requests.size(), 1u);
}

TEST(HttpRequestReader, ContinueIsAskedOnceAndOnlyWhileTheBodyIsMissing) {
    {
        HttpRequestReader reader(kLimits);
        Feed(reader, "POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\n");
        EXPECT_EQ(Drain(reader).last, Status::kNeedMore);
        EXPECT_TRUE(reader.TakeContinueRequest());
        EXPECT_FALSE(reader.TakeContinueRequest());
        Feed(reader, "abc");
        EXPECT_EQ(Drain(reader).requests.size(), 1u);
    }
    {
        HttpRequestReader reader(kLimits);
        Feed(reader, "POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\nabc");
        EXPECT_EQ(Drain(reader).requests.size(), 1u);
        EXPECT_FALSE(reader.TakeContinueRequest());
    }
}

TEST(HttpRequestReader, AHeaderBlockMustBeCompleteWithinItsDeadlineFromItsFirstByte) {
    HttpRequestReader reader(kLimits);
    EXPECT_FALSE(reader.DeadlineMs().has_value());  // nothing under way: the idle rules apply
    Feed(reader, "GET / HT", 1000);
    ASSERT_EQ(reader.DeadlineMs(), 1000 + kLimits.headerDeadlineMs);
    // A byte now and then does not move the deadline.
    for (int64_t t = 2000; t < 1000 + kLimits.headerDeadlineMs; t += 2000) {
        Feed(reader, "T", t);
        EXPECT_EQ(Drain(reader).last, Status::kNeedMore);
        EXPECT_EQ(reader.Expire(t), Status::kNeedMore);
    }
    // Its due time, when a newcomer may take its slot before anything younger, is its grace past its
    // first byte (what a trickle brings buys next to nothing).
    EXPECT_EQ(reader.DueMs(), 1000 + kLimits.headerPace.graceMs);
    EXPECT_EQ(reader.Expire(1000 + kLimits.headerDeadlineMs), Status::kHeaderTimedOut);
    Feed(reader, "P/1.1\r\n\r\n", 11'001);  // too late: the stream is no longer trusted
    EXPECT_EQ(Drain(reader).last, Status::kHeaderTimedOut);
    EXPECT_FALSE(reader.DeadlineMs().has_value());
}

// After its first allowance a body must average the minimum rate: each byte in buys its share of a
// second, and an announced length buys nothing.
TEST(HttpRequestReader, ABodyMustKeepPaceWhateverLengthItAnnounces) {
    HttpRequestReader::Limits limits;
    limits.bodyPace.minBytesPerSecond = 1000;
    limits.maxBodyGapMs = 60'000;  // the pace alone decides here
    const int64_t base = limits.bodyPace.graceMs;
    {
        HttpRequestReader reader(limits);  // keeps pace, with pauses: never cut
        Feed(reader, "POST / HTTP/1.1\r\nContent-Length: 3500\r\n\r\n", 100);
        EXPECT_EQ(Drain(reader).last, Status::kNeedMore);
        ASSERT_EQ(reader.DeadlineMs(), 100 + base);
        Feed(reader, std::string(1000, 'a'), 500);
        EXPECT_EQ(Drain(reader).last, Status::kNeedMore);
        ASSERT_EQ(reader.DeadlineMs(), 100 + base + 1000);
        EXPECT_EQ(reader.Expire(100 + base + 999), Status::kNeedMore);
        Feed(reader, std::string(1000, 'b'), 100 + base + 999);
        EXPECT_EQ(Drain(reader).last, Status::kNeedMore);
        EXPECT_EQ(reader.Expire(100 + base + 1999), Status::kNeedMore);
        Feed(reader, std::string(1500, 'c'), 100 + base + 1999);
        EXPECT_EQ(Drain(reader).requests.size(), 1u);
    }
    {
        HttpRequestReader reader(limits);  // 8 MiB announced, a byte every 900 ms: cut after the allowance
        Feed(reader, "POST / HTTP/1.1\r\nContent-Length: 8388608\r\n\r\n", 100);
        EXPECT_EQ(Drain(reader).last, Status::kNeedMore);
        int64_t t = 100;
        int bytes = 0;
        while (reader.Expire(t + 900) == Status::kNeedMore) {
            t += 900;
            Feed(reader, "x", t);
            ++bytes;
            EXPECT_EQ(Drain(reader).last, Status::kNeedMore);
            ASSERT_LT(t, 100 + base + 2000) << "never cut";
        }
        EXPECT_EQ(bytes, 2);
        EXPECT_EQ(reader.Expire(t + 900), Status::kBodyTimedOut);
    }
}

TEST(HttpRequestReader, TheNextRequestsClockStartsWithItsOwnFirstByte) {
    HttpRequestReader reader(kLimits);
    Feed(reader, "GET /a HTTP/1.1\r\n\r\n", 0);
    EXPECT_EQ(Drain(reader).requests.size(), 1u);
    EXPECT_FALSE(reader.DeadlineMs().has_value());
    EXPECT_FALSE(reader.DueMs().has_value());
    Feed(reader, "GET /b HTTP/1.1\r\n\r\nGET /c", 50'000);  // pipelined: /c starts now
    EXPECT_EQ(Drain(reader).requests.size(), 1u);
    EXPECT_EQ(reader.DeadlineMs(), 50'000 + kLimits.headerDeadlineMs);
    EXPECT_EQ(reader.DueMs(), 50'000 + kLimits.headerPace.graceMs);
}

// What a body's bytes cost is charged as they arrive, before they are stored, and held until the
// request is dropped; a body whose bytes do not fit, being the furthest behind, is refused.
TEST(HttpRequestReader, BodiesAreChargedToTheSharedBudgetAsTheirBytesArrive) {
    zorv::aldrith::networking::BodyBudget budget(100);
    HttpRequestReader::Limits limits;
    limits.bodyBudget = &budget;
    const auto post = [](int length) { return "POST / HTTP/1.1\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n"; };
    {
        HttpRequestReader first(limits);
        Feed(first, post(60) + std::string(20, 'a'), 0);
        EXPECT_EQ(Drain(first).last, Status::kNeedMore);
        EXPECT_EQ(budget.InUse(), 20u) << "what it announced costs nothing yet";

        HttpRequestReader second(limits);  // another connection, started a moment later
        Feed(second, post(90) + std::string(70, 'b'), 1);
        EXPECT_EQ(Drain(second).last, Status::kNeedMore);
        EXPECT_EQ(budget.InUse(), 90u);

        // The first's next bytes do not fit; it is further behind than the second: it gives way.
        Feed(first, std::string(40, 'a'), 2);
        EXPECT_EQ(Drain(first).last, Status::kOverBudget);
        EXPECT_EQ(budget.InUse(), 70u);

        Feed(second, std::string(20, 'b') + post(0), 3);
        HttpRequest request;
        ASSERT_EQ(second.Next(request), Status::kRequest);
        EXPECT_EQ(request.body.View(), std::string(70, 'b') + std::string(20, 'b'));
        EXPECT_EQ(budget.InUse(), 90u);  // held while the caller may still use the body
        request = HttpRequest{};
        ASSERT_EQ(second.Next(request), Status::kRequest);  // a bodyless request needs no budget
        EXPECT_EQ(budget.InUse(), 0u);

        Feed(second, post(100) + "part", 4);
        EXPECT_EQ(Drain(second).last, Status::kNeedMore);
        EXPECT_EQ(budget.InUse(), 4u);
    }
    EXPECT_EQ(budget.InUse(), 0u);  // a connection that ends gives everything back
}

// A body is mapped for the length it announces; one the system cannot map (here, longer than the
// address space) is refused as one the budget cannot hold, with nothing charged.
TEST(HttpRequestReader, ABodyTheSystemCannotMapIsRefusedAsOverBudget) {
    zorv::aldrith::networking::BodyBudget budget(100);
    HttpRequestReader::Limits limits;
    limits.bodyBudget = &budget;
    limits.maxBodyBytes = std::numeric_limits<uint64_t>::max();
    for (const uint64_t announced : {uint64_t{1} << 62, std::numeric_limits<uint64_t>::max()}) {
        HttpRequestReader reader(limits);
        Feed(reader, "POST / HTTP/1.1\r\nContent-Length: " + std::to_string(announced) + "\r\n\r\nabc");
        EXPECT_EQ(Drain(reader).last, Status::kOverBudget) << announced;
        EXPECT_EQ(budget.InUse(), 0u) << announced;
        EXPECT_FALSE(reader.DueMs().has_value()) << announced << ": nothing under way after the refusal";
    }
}

// As HTTP/1.1 allows: a line may end in a bare LF, and empty lines before a request are no request.
TEST(HttpRequestReader, BareLineFeedsEndLinesAndEmptyLinesBeforeARequestAreSkipped) {
    const struct {
        const char* name;
        std::vector<std::string> blocks;
        std::vector<std::string> heads;
    } cases[] = {
        {"bare LF", {"GET /a HTTP/1.1\nHost: h\n\n"}, {"GET /a HTTP/1.1\nHost: h\n\n"}},
        {"CR LF then bare LF", {"GET /a HTTP/1.1\r\n\n"}, {"GET /a HTTP/1.1\r\n\n"}},
        {"bare LF then CR LF", {"GET /a HTTP/1.1\n\r\n"}, {"GET /a HTTP/1.1\n\r\n"}},
        {"empty lines first", {"\r\n\n\r\nGET /a HTTP/1.1\r\n\r\n"}, {"GET /a HTTP/1.1\r\n\r\n"}},
        {"empty lines between", {"GET /a HTTP/1.1\r\n\r\n\r\n", "\r", "\nGET /b HTTP/1.1\r\n\r\n"},
         {"GET /a HTTP/1.1\r\n\r\n", "GET /b HTTP/1.1\r\n\r\n"}},
        {"end split over blocks", {"GET /a HTTP/1.1\r", "\n\r", "\n"}, {"GET /a HTTP/1.1\r\n\r\n"}},
        {"a line break in the request line is no end", {"GET /a\r\nHTTP/1.1\r\n\r\n"}, {"GET /a\r\nHTTP/1.1\r\n\r\n"}},
    };
    for (const auto& c : cases) {
        HttpRequestReader reader(kLimits);
        std::vector<std::string> heads;
        for (const std::string& block : c.blocks) {
            Feed(reader, block);
            for (const HttpRequest& request : Drain(reader).requests) heads.push_back(request.head);
        }
        EXPECT_EQ(heads, c.heads) << c.name;
        EXPECT_FALSE(reader.DueMs().has_value()) << c.name << ": nothing under way after the last request";
    }
    HttpRequestReader reader(kLimits);
    Feed(reader, "\r\n\r\n", 1000);
    EXPECT_EQ(Drain(reader).last, Status::kNeedMore);
    EXPECT_FALSE(reader.DeadlineMs().has_value()) << "an empty line starts no header";
}

TEST(HttpRequest, KeepsAliveUnlessThePeerSaysCloseOrSpeaksHttp10WithoutKeepAlive) {
    const struct {
        const char* head;
        bool keepsAlive;
    } cases[] = {
        {"GET / HTTP/1.1\r\n\r\n", true},
        {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", false},
        {"GET / HTTP/1.1\r\nconnection: Keep-Alive, CLOSE\r\n\r\n", false},
        {"GET / HTTP/1.1\r\nConnection: upgrade\r\nConnection: close\r\n\r\n", false},
        {"GET / HTTP/1.1\r\nX-Connection: close\r\n\r\n", true},
        {"GET / HTTP/1.1\r\nConnection: closed\r\n\r\n", true},
        {"GET / HTTP/1.0\r\n\r\n", false},
        {"GET / HTTP/1.0\nConnection: keep-alive\n\n", true},
        {"GET / HTTP/1.0\r\nConnection: keep-alive\r\nConnection: close\r\n\r\n", false},
    };
    for (const auto& c : cases) {
        HttpRequest request;
        request.head = c.head;
        EXPECT_EQ(request.KeepsAlive(), c.keepsAlive) << c.head;
    }
}

TEST(HttpRequest, HeaderLookupIgnoresCaseAndTakesTheLastOne) {
    HttpRequest request;
    request.head = "POST /x HTTP/1.1\r\ncontent-type: text/plain\r\nHost: h\r\nContent-TYPE:  multipart/form-data \r\n\r\n";
    EXPECT_EQ(request.LastHeader("Content-Type").value_or("?"), "multipart/form-data");
    EXPECT_EQ(request.LastHeader("Host").value_or("?"), "h");
    EXPECT_FALSE(request.LastHeader("Content-Length").has_value());
}

}  // namespace
