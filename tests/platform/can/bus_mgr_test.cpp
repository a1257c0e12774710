/*
 * Checks BusMgr against a fake driver that records sent frames and hands out queued ones. The
 * BusMgrTest cases stop the manager's threads and call its transmit and receive passes directly on
 * a manual clock, so due times are exact to the millisecond. Received frames go two ways: into a
 * store with the latest frame of an ID, emptied by reading, and into the stream sessions whose
 * filter they match. The two BusMgrThreads tests leave the threads running and poll for results
 * instead.
 */
#include "platform/canutil/bus_mgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <iterator>
#include <mutex>
#include <utility>
#include <vector>

#include "support/sim_test_util.h"

using zorv::aldrith::platform::ManualClock;
using zorv::aldrith::platform::can::_canframe_t;
using zorv::aldrith::platform::can::BaseCANDriver;
using zorv::aldrith::platform::canutil::BusMgr;
using zorv::aldrith::testing_support::InstallManualClock;
using zorv::aldrith::testing_support::WaitUntil;

namespace {

struct SentFrame {
    // The defaulted comparison covers ID and payload, so a test can compare a whole list of sent
    // frames, order included.
    uint32_t arbId;
    std::vector<uint8_t> data;
    bool operator==(const SentFrame&) const = default;
};

// A driver that records what is sent and serves frames a test queued.
class FakeDriver final : public BaseCANDriver {
public:
    void GetStatus(float&, uint32_t&, uint32_t&, uint32_t&, uint32_t&, int&, const std::string*) override {}
    // Records the frame even when the configured result is an error, so a test can check both the
    // attempt and the returned code.
    int SendFrame(uint32_t arbId, const uint8_t* data, uint8_t len, const std::string*) override {
        std::lock_guard<std::mutex> lock(mutex_);
        sent_.push_back({arbId, std::vector<uint8_t>(data, data + len)});
        return sendResult_;
    }
    uint32_t GetRxCapacity() override { return 16; }
    // Hands out queued frames oldest first, up to capacity. An empty queue gives -1 with *count at
    // 0, which is how a receive pass learns that nothing is waiting.
    int ReadFrames(_canframe_t* out, uint32_t capacity, uint32_t* count, const std::string*) override {
        // The lock matters in the tests with running threads, where the manager's threads call the
        // driver while the test queues and takes frames.
        std::lock_guard<std::mutex> lock(mutex_);
        *count = 0;
        while (*count < capacity && !incoming_.empty()) {
            out[(*count)++] = incoming_.front();
            incoming_.pop_front();
        }
        return *count == 0 ? -1 : 0;
    }

    void Queue(uint32_t id, std::vector<uint8_t> data, uint32_t stampUs = 0) {
        _canframe_t f{};
        f.arbID = id;
        f.timeStampUs = stampUs;
        f.len = static_cast<uint8_t>(data.size());
        // Copies data.size() bytes, so the payload has to fit in f.data.
        std::memcpy(f.data, data.data(), data.size());
        std::lock_guard<std::mutex> lock(mutex_);
        incoming_.push_back(f);
    }
    // Empties the record as it returns it, so each call yields only the frames sent since the
    // previous one.
    std::vector<SentFrame> TakeSent() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(sent_, {});
    }
    void SetSendResult(int r) {
        std::lock_guard<std::mutex> lock(mutex_);
        sendResult_ = r;
    }

private:
    std::mutex mutex_;
    std::vector<SentFrame> sent_;
    std::deque<_canframe_t> incoming_;
    int sendResult_ = 0;
};

// A bus manager whose threads are stopped, so each test drives the transmit and receive passes on a
// manual clock.
class BusMgrTest : public ::testing::Test {
protected:
    // The manual clock is installed before bus_ is built. The manager starts its threads on
    // construction, so they are stopped here before a test body runs.
    BusMgrTest() : clock_(InstallManualClock()), bus_(nullptr, &driver_) { bus_.Stop(); }

    // Moves the clock and then runs exactly one transmit pass. Frames sent earlier and not yet
    // taken would be returned too, so tests empty the record first where that matters.
    std::vector<SentFrame> PassAfter(int64_t ms) {
        clock_.AdvanceMs(ms);
        bus_.TransmitDuePeriodicFrames();
        return driver_.TakeSent();
    }
    // Repeats passes until one takes no frame, so a queue longer than the driver's capacity of 16
    // is drained as well.
    void Receive() {
        std::vector<_canframe_t> buffer(driver_.GetRxCapacity());
        while (bus_.ReceiveOnce(buffer) != 0) {
        }
    }
    std::vector<_canframe_t> Read(uint32_t session, uint32_t max, int& status) {
        // The extra element keeps out.data() non-null even when max is 0.
        std::vector<_canframe_t> out(max + 1);
        // The 99 must be overwritten by the call, also when it fails; otherwise the resize below
        // would return 99 frames.
        uint32_t count = 99;
        status = bus_.ReadStreamSession(session, out.data(), max, &count);
        out.resize(count);
        return out;
    }

    ManualClock& clock_;
    // Declared before bus_, so it is built first and destroyed last, and the pointer bus_ holds
    // stays valid for its whole life.
    FakeDriver driver_;
    BusMgr bus_;
    const std::vector<uint8_t> a_ = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<uint8_t> b_ = {9, 9, 9};
};

}  // namespace

TEST_F(BusMgrTest, APeriodicFrameFirstGoesOutAfterMoreThanOnePeriod) {
    ASSERT_EQ(bus_.SendMessage(0x100, a_.data(), 8, 10), 0);
    EXPECT_TRUE(driver_.TakeSent().empty()) << "not sent at registration";
    // A period of 10 is not yet exceeded at 10 ms; at 11 ms it is. The next interval counts from
    // that send, so nothing goes out at 21 ms and the next frame follows at 22 ms.
    EXPECT_TRUE(PassAfter(10).empty());
    EXPECT_EQ(PassAfter(1), (std::vector<SentFrame>{{0x100, a_}}));
    EXPECT_TRUE(PassAfter(10).empty());
    clock_.StepSystemMs(-60'000);  // a wall-clock step changes nothing
    EXPECT_EQ(PassAfter(1).size(), 1u);
}

TEST_F(BusMgrTest, PeriodZeroWithdrawsTheEntryAndSendsOnceAtOnce) {
    ASSERT_EQ(bus_.SendMessage(0x100, a_.data(), 8, 10), 0);
    // A failing driver shows that the immediate send passes its result on, and that the periodic
    // entry is withdrawn even then.
    driver_.SetSendResult(-1);
    EXPECT_EQ(bus_.SendMessage(0x100, b_.data(), 3, 0), -1) << "the driver's result";
    EXPECT_EQ(driver_.TakeSent(), (std::vector<SentFrame>{{0x100, b_}}));
    EXPECT_TRUE(PassAfter(100).empty());
}

TEST_F(BusMgrTest, PeriodMinusOneChangesTheDataButNotTheSchedule) {
    ASSERT_EQ(bus_.SendMessage(0x100, a_.data(), 8, 10), 0);
    // Six of the 10 ms have passed when the data is replaced. A restarted schedule would delay the
    // frame to 17 ms, but it goes out at 11 ms with the new bytes.
    EXPECT_TRUE(PassAfter(6).empty());
    ASSERT_EQ(bus_.SendMessage(0x100, b_.data(), 3, -1), 0);
    EXPECT_TRUE(driver_.TakeSent().empty());
    EXPECT_EQ(PassAfter(5), (std::vector<SentFrame>{{0x100, b_}})) << "due 11 ms after registration";
    EXPECT_TRUE(PassAfter(10).empty()) << "period still 10";
    EXPECT_EQ(PassAfter(1).size(), 1u);
}

TEST_F(BusMgrTest, PeriodMinusTwoWithdrawsTheEntry) {
    ASSERT_EQ(bus_.SendMessage(0x100, a_.data(), 8, 10), 0);
    ASSERT_EQ(bus_.SendMessage(0x100, a_.data(), 8, -2), 0);
    ASSERT_EQ(bus_.SendMessage(0x200, a_.data(), 8, -2), 0) << "withdrawing what is absent is fine";
    EXPECT_TRUE(PassAfter(100).empty());
    EXPECT_TRUE(driver_.TakeSent().empty());
}

TEST_F(BusMgrTest, PeriodMinusOneForAnUnknownIdSendsOnceAndStoresNothing) {
    EXPECT_EQ(bus_.SendMessage(0x300, b_.data(), 3, -1), 0);
    EXPECT_EQ(driver_.TakeSent(), (std::vector<SentFrame>{{0x300, b_}}));
    // Two later passes stay empty, so the unknown ID was not taken up with some default period.
    EXPECT_TRUE(PassAfter(1).empty());
    EXPECT_TRUE(PassAfter(100).empty());
}

TEST_F(BusMgrTest, FramesAreCutToEightBytesAndAMissingPayloadSendsNone) {
    std::vector<uint8_t> twelve(12, 0x5A);
    ASSERT_EQ(bus_.SendMessage(0x100, twelve.data(), 12, 5), 0);
    // A null payload with length 6 is accepted and becomes a frame of length 0; the given length
    // is not kept.
    ASSERT_EQ(bus_.SendMessage(0x101, nullptr, 6, 5), 0);
    // Both periods of 5 are exceeded at 6 ms, so one pass sends both frames, 0x100 before 0x101.
    EXPECT_EQ(PassAfter(6), (std::vector<SentFrame>{{0x100, std::vector<uint8_t>(8, 0x5A)}, {0x101, {}}}));
    // The immediate path cuts to eight bytes too, not only the periodic one.
    EXPECT_EQ(bus_.SendMessage(0x102, twelve.data(), 12, 0), 0);
    EXPECT_EQ(driver_.TakeSent(), (std::vector<SentFrame>{{0x102, std::vector<uint8_t>(8, 0x5A)}}));
}

TEST_F(BusMgrTest, EachReceivedFrameIsTakenOnceAndOnlyTheLatestOfAnIdIsKept) {
    driver_.Queue(0x200, {1}, 10);
    driver_.Queue(0x200, {2, 2}, 20);
    // Both frames arrive before the first read, so the second replaces the first: length 2 and
    // stamp 20 are what remain.
    Receive();
    uint8_t data[8] = {};
    uint8_t len = 0;
    uint32_t stamp = 0;
    EXPECT_EQ(bus_.ReceiveMessage(0x201, data, &len, &stamp), -3);
    ASSERT_EQ(bus_.ReceiveMessage(0x200, data, &len, &stamp), 0);
    EXPECT_EQ(len, 2);
    EXPECT_EQ(stamp, 20u);
    EXPECT_EQ(data[1], 2);
    // The read above took the frame, so the same ID now answers -3, just like an ID that was never
    // received.
    EXPECT_EQ(bus_.ReceiveMessage(0x200, data, &len, &stamp), -3);

    driver_.Queue(0x200, {3});
    Receive();
    EXPECT_EQ(bus_.ReceiveMessage(0x200, nullptr, &len, &stamp), 0) << "a null payload pointer is fine";
}

TEST_F(BusMgrTest, OneBatchOfInterleavedIdsLeavesTheLatestOfEachAndEverySessionItsFramesInOrder) {
    uint32_t only200 = 0;
    uint32_t all = 0;
    // With mask 0x7FF all eleven low bits must match, so only 0x200 enters; a mask of 0 in the
    // next session lets every ID through.
    ASSERT_EQ(bus_.OpenStreamSession(&only200, 0x200, 0x7FF, 10), 0);
    ASSERT_EQ(bus_.OpenStreamSession(&all, 0, 0, 10), 0);
    const std::pair<uint32_t, uint8_t> batch[] = {{0x200, 1}, {0x200, 2}, {0x201, 3}, {0x200, 4}, {0x201, 5}, {0x201, 6}};
    for (const auto& [id, first] : batch) driver_.Queue(id, {first});
    std::vector<_canframe_t> buffer(driver_.GetRxCapacity());
    // Six frames fit the driver's capacity of 16, so a single pass sees repeated and alternating
    // IDs together.
    ASSERT_EQ(bus_.ReceiveOnce(buffer), std::size(batch)) << "the whole batch in one pass";

    struct Latest {
        uint32_t id;
        uint8_t first;
    };
    for (const Latest l : {Latest{0x200, 4}, Latest{0x201, 6}}) {
        SCOPED_TRACE(l.id);
        uint8_t data[8] = {};
        uint8_t len = 0;
        uint32_t stamp = 0;
        ASSERT_EQ(bus_.ReceiveMessage(l.id, data, &len, &stamp), 0);
        EXPECT_EQ(data[0], l.first);
    }
    struct Expected {
        uint32_t session;
        std::vector<uint8_t> firsts;
    };
    // The latest-frame store keeps only 4 and 6, but the sessions lose nothing: the filtered one
    // holds 1, 2, 4 and the open one all six.
    for (const Expected& e : {Expected{only200, {1, 2, 4}}, Expected{all, {1, 2, 3, 4, 5, 6}}}) {
        SCOPED_TRACE(e.session);
        int status = 1;
        std::vector<uint8_t> firsts;
        for (const _canframe_t& f : Read(e.session, 10, status)) firsts.push_back(f.data[0]);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(firsts, e.firsts);
    }
}

TEST_F(BusMgrTest, AStreamSessionKeepsTheMatchingFramesOldestFirst) {
    uint32_t session = 0;
    ASSERT_EQ(bus_.OpenStreamSession(&session, 0x40, 0xC0, 10), 0);
    // A frame matches when its ID masked with 0xC0 equals 0x40. 0x140 and 0x7F both give 0x40 and
    // pass; 0x1C0 gives 0xC0 and 0x80 gives 0x80, so they are dropped.
    for (uint32_t id : {0x00u, 0x40u, 0x80u, 0xC0u, 0x140u, 0x1C0u, 0x7Fu}) driver_.Queue(id, {1});
    Receive();
    int status = 1;
    auto frames = Read(session, 10, status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].arbID, 0x40u);
    EXPECT_EQ(frames[1].arbID, 0x140u);
    EXPECT_EQ(frames[2].arbID, 0x7Fu);
}

TEST_F(BusMgrTest, AFullSessionKeepsTheOldestAndReportsTheOverflowOnce) {
    uint32_t session = 0;
    ASSERT_EQ(bus_.OpenStreamSession(&session, 0x40, 0xC0, 2), 0);
    driver_.Queue(0x40, {1});
    driver_.Queue(0x41, {2});
    // The third matching frame finds both places taken and is the one dropped; the stored two are
    // not pushed out.
    driver_.Queue(0x42, {3});
    Receive();
    int status = 0;
    auto frames = Read(session, 10, status);
    // The overflow code comes together with the stored frames, so a caller must use count even
    // when the status is not 0. This read also clears the overflow, as the next one shows.
    EXPECT_EQ(status, -6);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].data[0], 1);
    EXPECT_EQ(frames[1].data[0], 2);
    frames = Read(session, 10, status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(frames.empty());

    // The ring wraps: partial reads leave the rest in order.
    for (uint8_t i = 4; i < 7; ++i) {
        // Each round adds one frame and takes it out again, so three rounds go past the two places
        // of the session.
        driver_.Queue(0x40, {i});
        Receive();
        frames = Read(session, 1, status);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].data[0], i);
    }
}

TEST_F(BusMgrTest, ASessionOfDepthZeroOnlyOverflows) {
    uint32_t session = 0;
    // Opening with depth 0 succeeds; the first matching frame then has no place to go and sets the
    // overflow.
    ASSERT_EQ(bus_.OpenStreamSession(&session, 0, 0, 0), 0);
    driver_.Queue(0x40, {1});
    Receive();
    int status = 0;
    EXPECT_TRUE(Read(session, 10, status).empty());
    EXPECT_EQ(status, -6);
}

TEST_F(BusMgrTest, SessionNumbersStartAt900AndNeverRepeat) {
    uint32_t s[4] = {};
    for (uint32_t& n : s) ASSERT_EQ(bus_.OpenStreamSession(&n, 0, 0, 1), 0);
    EXPECT_EQ(s[0], 900u);
    EXPECT_EQ(s[3], 903u);
    // Closes 901. The next session gets 904, so a stale number cannot come to mean a newer
    // session.
    bus_.CloseStreamSession(s[1]);
    bus_.CloseStreamSession(12345);  // unknown: ignored
    uint32_t next = 0;
    ASSERT_EQ(bus_.OpenStreamSession(&next, 0, 0, 1), 0);
    EXPECT_EQ(next, 904u);

    int status = 0;
    EXPECT_TRUE(Read(s[1], 10, status).empty());
    EXPECT_EQ(status, -601) << "closed";
    uint32_t count = 7;
    // An unknown session is answered with -601 and a count of 0, even with a null buffer.
    EXPECT_EQ(bus_.ReadStreamSession(4242, nullptr, 0, &count), -601);
    EXPECT_EQ(count, 0u);
}

TEST_F(BusMgrTest, AnOversizedSessionDepthIsRefused) {
    // The 77 shows that a refusal writes 0 to the session number. The refused call uses up no
    // number either, since the next session is still 900.
    uint32_t session = 77;
    EXPECT_EQ(bus_.OpenStreamSession(&session, 0, 0, 0xFFFFFFFF), -2);
    EXPECT_EQ(session, 0u);
    EXPECT_EQ(bus_.OpenStreamSession(&session, 0, 0, BusMgr::kMaxStreamDepth), 0);
    EXPECT_EQ(session, 900u);
}

// The transmit thread rests until the next frame is due: one wake-up per period of a lone periodic
// frame, not one more with nothing to send (a cap on its rest shorter than the period did that).
TEST(BusMgrThreads, TheTransmitThreadWakesOncePerPeriodOfItsOnlyFrame) {
    FakeDriver driver;
    BusMgr bus(nullptr, &driver);
    const uint8_t data[1] = {1};
    ASSERT_EQ(bus.SendMessage(0x10, data, 1, 10), 0);
    size_t sent = 0;
    const uint64_t passesBefore = bus.TransmitPasses();
    // TakeSent empties the record each time, so the polls add up their parts until 20 frames have
    // been seen.
    ASSERT_TRUE(WaitUntil([&] { return (sent += driver.TakeSent().size()) >= 20; }));
    const uint64_t passes = bus.TransmitPasses() - passesBefore;
    // A late wake-up sends what is due and adds no pass; only an early one (nothing due yet) does.
    EXPECT_LE(passes, sent + sent / 4 + 2) << sent << " frames sent";
}

TEST(BusMgrThreads, TheThreadsTransmitAndReceiveUntilStopped) {
    FakeDriver driver;
    BusMgr bus(std::make_unique<std::string>("can0"), &driver);
    EXPECT_TRUE(bus.IsRunning());
    ASSERT_NE(bus.GetBusName(), nullptr);
    EXPECT_EQ(*bus.GetBusName(), "can0");

    const uint8_t data[2] = {1, 2};
    ASSERT_EQ(bus.SendMessage(0x10, data, 2, 1), 0);
    std::vector<SentFrame> sent;
    EXPECT_TRUE(WaitUntil([&] {
        auto more = driver.TakeSent();
        sent.insert(sent.end(), more.begin(), more.end());
        return sent.size() >= 3;
    }));
    driver.Queue(0x20, {7});
    uint8_t len = 0;
    uint32_t stamp = 0;
    // Each poll asks for the frame until the receive thread has stored it; the successful poll
    // also takes it out.
    EXPECT_TRUE(WaitUntil([&] { return bus.ReceiveMessage(0x20, nullptr, &len, &stamp) == 0; }));

    // Not running means both threads are joined: nothing is left that could send or receive later,
    // so the checks below need no wait.
    bus.Stop();
    ASSERT_FALSE(bus.IsRunning());
    // Throws away frames sent before Stop, so the next check sees only later ones.
    driver.TakeSent();
    // This frame stays in the driver's queue while the manager is stopped and is received after
    // the restart below.
    driver.Queue(0x21, {7});
    EXPECT_TRUE(driver.TakeSent().empty()) << "no transmission after Stop";
    EXPECT_EQ(bus.ReceiveMessage(0x21, nullptr, &len, &stamp), -3) << "no reception after Stop";

    bus.Start();
    EXPECT_TRUE(bus.IsRunning());
    EXPECT_TRUE(WaitUntil([&] { return bus.ReceiveMessage(0x21, nullptr, &len, &stamp) == 0; }));
}
