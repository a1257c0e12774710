// Readers of latest frames do not wait for one another, nor for the manager's control-frame work:
// a reader of one ID goes on while the manager's mutex is held and while another ID's bus read is
// stuck in the bus layer, and a read answered from a fresh cache goes on while its own slot is
// locked. The slot index they find their slots through stays consistent while it grows under
// concurrent readers.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/can/network_state_manager.h"
#include "platform/can/rx_slot_index.h"
#include "platform/clock.h"
#include "platform/nsm/fake_bus.h"
#include "support/network_state_manager_test_peer.h"

namespace platform = zorv::aldrith::platform;
using platform::can::NetworkStateManager;
using platform::can::NetworkStateManagerTestPeer;
using zorv::aldrith::testing_support::FakeBus;

namespace {

constexpr uint32_t kStuckFrame = 0x02041443;  // motor controller 5/1 of device 3
constexpr uint32_t kOtherFrame = 0x02041444;  // the same frame of device 4
constexpr auto kGenerous = std::chrono::seconds(20);

// A bus whose reads of one ID wait at a gate until the test opens it; every other read answers a
// frame at once.
class GatedBus final : public platform::can::BaseCANbusDispatcher {
public:
    explicit GatedBus(uint32_t gatedId) : gatedId_(gatedId) {}

    void Open() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    bool ReaderAtGate() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return waiting_ > 0;
    }

    void CANComm_ReceiveMessage(uint32_t* arbId, uint32_t, uint8_t* data, uint8_t* len, uint32_t* timestamp,
                                int* status, const char*, bool) override {
        if (*arbId == gatedId_) {
            std::unique_lock<std::mutex> lock(mutex_);
            ++waiting_;
            changed_.wait(lock, [this] { return open_; });
            --waiting_;
        }
        const uint8_t frame[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        std::memcpy(data, frame, sizeof frame);
        *len = 8;
        *timestamp = 7;
        *status = 0;
    }

    std::vector<std::string> GetCANbusList() override { return {""}; }
    void CANbus_GetStatus(float&, uint32_t&, uint32_t&, uint32_t&, uint32_t&, int&, const char*, bool) override {}
    int CANbus_SendFrame(uint32_t, const uint8_t*, uint8_t, const char*, bool) override { return 0; }
    void CANComm_SendMessage(uint32_t, const uint8_t*, uint8_t, int, int*, const char*, bool) override {}
    void CANComm_OpenStreamSession(uint32_t*, uint32_t, uint32_t, uint32_t, int*, const char*, bool) override {}
    void CANComm_CloseStreamSession(uint32_t, const char*, bool) override {}
    void CANComm_ReadStreamSession(uint32_t, platform::can::_canframe_t*, uint32_t, uint32_t*, int*, const char*,
                                   bool) override {}
    int CANComm_GetTxSchedulerStatus(void*, const char*, bool) override { return 0; }

private:
    const uint32_t gatedId_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int waiting_ = 0;
};

// Runs `read` on a thread of its own and says whether it finished within the generous bound; the
// thread is joined either way (after `release` lets a stuck read go on).
template <typename Read, typename Release>
bool FinishesAlone(Read read, Release release) {
    std::atomic<bool> done{false};
    std::thread reader([&] {
        read();
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + kGenerous;
    while (!done && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    const bool finished = done;
    release();
    reader.join();
    return finished;
}

int ReadByName(NetworkStateManager& nsm, uint32_t arbId, bool allowCache = true) {
    uint64_t data = 0;
    uint8_t len = 0;
    uint32_t timestamp = 0;
    return nsm.GetRxFrame("", arbId, data, len, 100, allowCache, timestamp);
}

}  // namespace

TEST(RxFrameConcurrency, ReadsByNameGoOnWhileTheManagerMutexIsHeld) {
    FakeBus bus;
    auto nsm = NetworkStateManagerTestPeer::Make(bus);
    bus.PlaceFrame(kStuckFrame, {9, 9, 9, 9, 9, 9, 9, 9});
    ASSERT_EQ(ReadByName(*nsm, kStuckFrame), 0);  // the slot exists and holds a frame
    bus.PlaceFrame(kOtherFrame, {1, 1, 1, 1, 1, 1, 1, 1});
    ASSERT_EQ(ReadByName(*nsm, kOtherFrame), 0);

    std::unique_lock<std::mutex> held = NetworkStateManagerTestPeer::HoldManagerMutex(*nsm);
    int cached = -1;
    int refreshed = -1;
    // A cache answer, then a read that goes to the bus.
    const bool finished = FinishesAlone(
        [&] {
            cached = ReadByName(*nsm, kStuckFrame);
            refreshed = ReadByName(*nsm, kOtherFrame, false);
        },
        [&] { held.unlock(); });
    EXPECT_TRUE(finished) << "a latest-frame read waited for the manager's mutex";
    EXPECT_EQ(cached, 0);
    EXPECT_EQ(refreshed, 0);
}

TEST(RxFrameConcurrency, AFreshCacheAnswerGoesOnWhileItsSlotIsLocked) {
    platform::ManualClock clock;  // time stands still, so the frame read below stays fresh
    platform::SetClockForTesting(&clock);
    FakeBus bus;
    auto nsm = NetworkStateManagerTestPeer::Make(bus);
    bus.PlaceFrame(kStuckFrame, {1, 2, 3, 4, 5, 6, 7, 8}, 42);
    ASSERT_EQ(ReadByName(*nsm, kStuckFrame), 0);

    std::unique_lock<std::mutex> held = NetworkStateManagerTestPeer::HoldSlotMutex(*nsm, "", kStuckFrame);
    int code = -1;
    uint64_t data = 0;
    uint8_t len = 0;
    uint32_t timestamp = 0;
    const bool finished = FinishesAlone(
        [&] { code = nsm->GetRxFrame("", kStuckFrame, data, len, 100, true, timestamp); }, [&] { held.unlock(); });
    platform::SetClockForTesting(nullptr);
    EXPECT_TRUE(finished) << "a read answered from a fresh cache waited for its slot's lock";
    EXPECT_EQ(code, 0);
    const uint8_t expected[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(std::memcmp(&data, expected, sizeof expected), 0);
    EXPECT_EQ(timestamp, 42u);
}

TEST(RxFrameConcurrency, AStuckBusReadHoldsUpOnlyItsOwnSlot) {
    GatedBus bus(kStuckFrame);
    auto nsm = NetworkStateManagerTestPeer::Make(bus);
    std::thread stuck([&] { ReadByName(*nsm, kStuckFrame); });
    const auto deadline = std::chrono::steady_clock::now() + kGenerous;
    while (!bus.ReaderAtGate() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(bus.ReaderAtGate());

    int other = -1;
    const bool finished = FinishesAlone([&] { other = ReadByName(*nsm, kOtherFrame); }, [&] { bus.Open(); });
    stuck.join();
    EXPECT_TRUE(finished) << "a read of one ID waited for another ID's bus read";
    EXPECT_EQ(other, 0);
    EXPECT_EQ(ReadByName(*nsm, kStuckFrame), 0);  // the stuck read stored its frame once let go
}

namespace {

struct TestSlot {
    TestSlot(std::string busName, uint32_t id) : bus(std::move(busName)), arbId(id) {}
    const std::string bus;
    const uint32_t arbId;
};

}  // namespace

TEST(RxSlotIndex, FindsEverySlotItMadeWhileGrowingUnderConcurrentReaders) {
    platform::can::RxSlotIndex<TestSlot> index;
    constexpr uint32_t kSlots = 3000;  // several times the first table, so it grows while read
    const std::string buses[] = {"", "second"};
    // IDs that differ only above the device number, as the frames of one device do.
    const auto idOf = [](uint32_t i) { return 0x02040000u | (i << 6) | (i % 64); };

    std::vector<TestSlot*> made;
    made.reserve(2 * kSlots);
    std::atomic<uint32_t> published{0};
    std::atomic<bool> readerSawWrong{false};
    std::thread reader([&] {
        while (published.load() < kSlots) {
            const uint32_t upTo = published.load();
            for (uint32_t i = 0; i < upTo; ++i) {
                TestSlot* slot = index.Find("", idOf(i));
                if (slot == nullptr || slot->arbId != idOf(i) || !slot->bus.empty()) readerSawWrong = true;
            }
        }
    });
    for (uint32_t i = 0; i < kSlots; ++i) {
        for (const std::string& bus : buses) made.push_back(&index.FindOrAdd(bus, idOf(i)));
        published = i + 1;
    }
    reader.join();
    EXPECT_FALSE(readerSawWrong) << "a reader missed a slot or found the wrong one while the index grew";

    for (uint32_t i = 0; i < kSlots; ++i) {
        for (size_t b = 0; b < 2; ++b) {
            ASSERT_EQ(index.Find(buses[b], idOf(i)), made[2 * i + b]) << i;
            ASSERT_EQ(&index.FindOrAdd(buses[b], idOf(i)), made[2 * i + b]) << "a second slot for one ID";
        }
    }
    EXPECT_EQ(index.Find("", 0x1FFFFFFF), nullptr);
    EXPECT_EQ(index.Find("third", idOf(1)), nullptr);
    size_t visited = 0;
    index.ForEach([&](TestSlot&) { ++visited; });
    EXPECT_EQ(visited, made.size());
}
