/*
 * Drives the handle registry `Family` with a fake device and checks its result codes, its log
 * records, its destroy order and its behaviour under concurrent calls. `FakeTraits` ties the fake
 * to the registry, and the fixture listens to the logger so that a test can count what was logged.
 * The tests share one registry instance, so each must destroy the handles it creates: a leftover
 * device would add an unexpected id to the list that the destroy-all test compares.
 */
#include "capi/family.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/console_print.h"
#include "platform/logger.h"

using zorv::aldrith::capi::DeviceLock;
using zorv::aldrith::capi::Family;
using zorv::aldrith::capi::kUnexpectedException;
using zorv::aldrith::platform::LogRecord;
using zorv::aldrith::platform::Logger;

namespace {

// Null except while the destroy-all test runs; destructors then append their ids here in the order
// they run.
std::vector<int>* g_destroyed = nullptr;

// `calls` is a plain int that four threads increment in the last test, so it relies on the
// registry running one call at a time on a device.
struct FakeDevice {
    explicit FakeDevice(int id_) : id(id_) {}
    ~FakeDevice() {
        if (g_destroyed) g_destroyed->push_back(id);
    }
    int id;
    int calls = 0;
    std::string Description() const { return "Fake " + std::to_string(id); }
};

// Declared ahead because `FakeTraits` calls it, while its definition needs the registry built from
// `FakeTraits`.
int32_t DescribeFake(void* handle, char* buffer, int32_t capacity, size_t* length);

struct FakeTraits {
    using Object = FakeDevice;
    static constexpr std::optional<zorv::aldrith::capi::DestroyAllFamily> kDestroyAll = std::nullopt;
    static int32_t Describe(void* handle, char* buffer, int32_t capacity, size_t* length) {
        return DescribeFake(handle, buffer, capacity, length);
    }
};

Family<FakeTraits>& Registry() { return Family<FakeTraits>::Instance(); }

// Registers a fake device with `id`.
void* CreateFake(int id) {
    // The registry takes ownership through the unique_ptr; a test holds only the handle.
    return Registry().Create("Create", [id](DeviceLock&) { return std::make_unique<FakeDevice>(id); });
}

int32_t DescribeFake(void* handle, char* buffer, int32_t capacity, size_t* length) {
    return Registry().GetDescription(handle, buffer, capacity, length,
                                     [](FakeDevice& d, char* out, int32_t cap, size_t* len) {
                                         // The count includes the terminator: "Fake 42" has 7
                                         // characters and gives 8.
                                         const size_t n = zorv::aldrith::platform::CopyStringToCharBuffer(
                                             out, static_cast<size_t>(cap), d.Description());
                                         *len = n;
                                     });
}

// Collects every record the logger builds during a test.
class FamilyTest : public testing::Test {
protected:
    void SetUp() override {
        // The observer captures this fixture, so `TearDown` must remove it before the fixture is
        // destroyed.
        Logger::GetInstance().SetObserverForTesting([this](const LogRecord& r) {
            std::lock_guard<std::mutex> lock(mutex_);
            records_.push_back(r);
        });
    }
    void TearDown() override { Logger::GetInstance().SetObserverForTesting({}); }

    // Returns a copy made under the lock, so assertions read it without holding the mutex.
    std::vector<LogRecord> Records() {
        std::lock_guard<std::mutex> lock(mutex_);
        return records_;
    }

    std::mutex mutex_;
    std::vector<LogRecord> records_;
};

}  // namespace

TEST_F(FamilyTest, DestroyTwiceAnswersZeroThenMinus601AndNeverLogs) {
    void* handle = CreateFake(1);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(Registry().Destroy(handle), 0);
    EXPECT_EQ(Registry().Destroy(handle), -601);
    EXPECT_TRUE(Records().empty());
}

TEST_F(FamilyTest, UnknownHandleCallsNothingAndLogsOnceWithEmptyOrigin) {
    // A real address that was never registered, so the lookup must reject it without treating it
    // as a device.
    int fakeStorage = 0;
    bool called = false;
    const int32_t code = Registry().Call(&fakeStorage, "GetThing", [&](FakeDevice&) {
        called = true;
        return 0;
    });
    EXPECT_EQ(code, -601);
    EXPECT_FALSE(called);
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, -601);
    EXPECT_EQ(records[0].origin, "");
    EXPECT_EQ(records[0].function, "GetThing");
    EXPECT_EQ(records[0].hierarchy, 1);
    EXPECT_EQ(records[0].stackTrace, "GetStackTrace is not implemented.");
}

TEST_F(FamilyTest, FailingCallIsLoggedWithTheDeviceDescription) {
    void* handle = CreateFake(7);
    EXPECT_EQ(Registry().Call(handle, "Set", [](FakeDevice&) { return -3; }), -3);
    // The comma expression increments the counter, then returns 0.
    EXPECT_EQ(Registry().Call(handle, "Set", [](FakeDevice& d) { return d.calls++, 0; }), 0);
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u) << "success is not logged";
    EXPECT_EQ(records[0].origin, "Fake 7");
    EXPECT_EQ(records[0].function, "Set");
    Registry().Destroy(handle);
}

TEST_F(FamilyTest, ThrowingDeviceCodeBecomesALoggedResult) {
    void* handle = CreateFake(2);
    // The explicit return type is needed: a body that only throws would deduce void.
    EXPECT_EQ(Registry().Call(handle, "Boom", [](FakeDevice&) -> int { throw std::runtime_error("x"); }),
              kUnexpectedException);
    ASSERT_EQ(Records().size(), 1u);
    // The device mutex was released: the next call proceeds.
    EXPECT_EQ(Registry().Call(handle, "Fine", [](FakeDevice&) { return 0; }), 0);
    Registry().Destroy(handle);
}

TEST_F(FamilyTest, DescriptionShapes) {
    char buffer[80];
    size_t length = 99;
    int unknown = 0;
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(DescribeFake(&unknown, buffer, 80, &length), -601);
    EXPECT_EQ(buffer[0], '\0');
    // An empty text still counts its terminator, hence 1.
    EXPECT_EQ(length, 1u);

    // Refilled because the previous call wrote a terminator. With capacity 0 both the buffer and
    // the length must keep these marker values.
    std::memset(buffer, 'x', sizeof buffer);
    length = 99;
    EXPECT_EQ(DescribeFake(&unknown, buffer, 0, &length), -601);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(length, 99u);

    void* handle = CreateFake(42);
    EXPECT_EQ(DescribeFake(handle, buffer, 80, &length), 0);
    EXPECT_STREQ(buffer, "Fake 42");
    EXPECT_EQ(length, 8u);
    EXPECT_TRUE(Records().empty()) << "description never logs";
    Registry().Destroy(handle);
}

TEST_F(FamilyTest, DestroyAllGoesInAscendingAddressOrder) {
    std::vector<int> destroyed;
    g_destroyed = &destroyed;
    std::vector<std::pair<void*, int>> created;
    for (int id = 0; id < 6; ++id) created.emplace_back(CreateFake(id), id);
    // Allocation order need not follow address order. If ids 0, 1, 2 sat at 0x30, 0x10, 0x20, the
    // expected order would be 1, 2, 0.
    std::sort(created.begin(), created.end());
    Registry().DestroyAll();
    // Reset before the local vector goes out of scope, or later device destructors would write
    // through a dangling pointer.
    g_destroyed = nullptr;
    std::vector<int> expected;
    for (const auto& c : created) expected.push_back(c.second);
    EXPECT_EQ(destroyed, expected);
    EXPECT_TRUE(Registry().Handles().empty());
    Registry().DestroyAll();  // empty: nothing happens
}

TEST_F(FamilyTest, NullObjectIsNotRegistered) {
    EXPECT_EQ(Registry().Create("Create", [](DeviceLock&) { return std::unique_ptr<FakeDevice>(); }), nullptr);
    EXPECT_EQ(Registry().Call(nullptr, "Op", [](FakeDevice&) { return 0; }), -601);
}

TEST(FamilyThreads, DestroyWhileOtherThreadsCallNeverTouchesFreedMemory) {
    for (int round = 0; round < 20; ++round) {
        void* handle = CreateFake(round);
        std::atomic<int> running{0};
        std::vector<std::thread> callers;
        for (int t = 0; t < 4; ++t) {
            callers.emplace_back([&] {
                // Raised before the first call, so a count of 4 means that every thread has
                // started, not that each has already called.
                ++running;
                // Each caller keeps calling until the destroy reaches it, so calls overlap the destroy.
                while (Registry().With(handle, "Op", [](FakeDevice& d) { return d.calls++, 0; }) != -601) {
                }
            });
        }
        while (running.load() < 4) std::this_thread::yield();
        // This ends the callers' loops: they stop only on -601, so the joins below would hang if
        // the handle stayed registered.
        EXPECT_EQ(Registry().Destroy(handle), 0);
        for (auto& c : callers) c.join();
        EXPECT_EQ(Registry().With(handle, "Op", [](FakeDevice&) { return 0; }), -601);
    }
}
