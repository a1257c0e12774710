// The shared core of our simulation libraries, driven directly as the engine drives it.

#include "sim/core/sim_library.h"
#include "sim/emitted_frames.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace sim_library_test {

namespace sim = zorv::aldrith::sim;
namespace protocol = zorv::aldrith::protocol;

using zorv::aldrith::testing_support::Emitted;
using zorv::aldrith::testing_support::EmittedFrames;
using zorv::aldrith::testing_support::OnEmit;
using zorv::aldrith::testing_support::RecordEmitted;
using zorv::aldrith::testing_support::SilentLog;

namespace {

constexpr uint32_t kBase = 0x02040000;


// A device with a little behaviour: answers robot frames, subscribes to one ID, sends a status frame.
class ProbeDevice final : public sim::SimDevice {
public:
    static constexpr uint32_t kStatusApi = 0x1400;

    ProbeDevice(uint32_t number, uint32_t base, sim::FrameSink& sink) : SimDevice(number, base, sink) {
        // The period that the Update test counts against: a status frame falls due once 10 has
        // elapsed.
        Scheduler().SetPeriod(kStatusApi, 10);
    }
    int OnFrameFromRobot(uint32_t arbId, const uint8_t* data, uint8_t len) override {
        // The echo makes delivery visible: a frame that reached the device leaves an emitted frame
        // at API part 0x1800 with the same payload.
        Send(0x1800, data, len);  // echo under another API part
        // Only device 63 (0x3F) returns a non-zero result, so a test can tell the device's own
        // answer from the library's default 0.
        return static_cast<int>(arbId & 0xFF) == 0x3F ? 77 : 0;
    }
    void AppendSubscribedIds(std::vector<uint32_t>& ids) const override { ids.push_back(0x05041400 | DeviceNumber()); }

protected:
    bool BuildStatusFrame(uint32_t apiPart, uint8_t (&data)[kMaxPayload], uint8_t& len) override {
        // Only the first byte is written, yet two are sent and the Update test expects 0 in the
        // second, so the caller has to pass in a zeroed buffer.
        data[0] = static_cast<uint8_t>(apiPart >> 8);
        len = 2;
        return true;
    }
};

// The library calls this on each successful Create, so creating a number again yields a new device
// with no kept values.
std::unique_ptr<sim::SimDevice> MakeProbe(uint32_t number, uint32_t base, sim::FrameSink& sink) {
    return std::make_unique<ProbeDevice>(number, base, sink);
}

class SimLibraryTest : public ::testing::Test {
protected:
    SimLibraryTest() : library_(sim::SimFamily{"Probe", kBase, &MakeProbe}) {
        // Binding comes before any device exists, because the emit callback is the path on which
        // echoes and status frames leave the library.
        library_.Bind(protocol::_SimLibInterface_t{&RecordEmitted, &SilentLog});
        EmittedFrames().clear();
        // The emitted list and this callback outlive a single test. The lock test's callback
        // captures its locals and fixture by reference, so leaving it installed would let a later
        // test call into destroyed objects.
        OnEmit() = nullptr;
    }

    // Create and Init are separate calls, and the handle links them. A handle stays valid until
    // the same number is created again.
    uint64_t Create(int number) {
        uint64_t handle = 0;
        EXPECT_EQ(library_.Create(number, &handle), 0);
        EXPECT_EQ(library_.Init(handle), 0);
        return handle;
    }

    sim::SimLibrary library_;
};

}  // namespace

TEST_F(SimLibraryTest, AnswersOnlyFramesOfItsFamilyAndItsDevices) {
    Create(5);
    const uint8_t data[3] = {1, 2, 3};
    struct Case {
        uint32_t id;
        bool answered;
    };
    // Each ID differs from the answered one in a single respect, either the device number or the
    // upper part, so a match that ignored one of them would show.
    const Case cases[] = {
        {kBase | 0x1000 | 5, true},        // own family, own device
        {kBase | 0x1000 | 6, false},       // own family, no such device
        {0x01040000 | 0x1000 | 5, false},  // other manufacturer model
        {0x15040000 | 0x1000 | 5, false},  // other family
        {0x00040000 | 0x1000 | 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EmittedFrames().clear();
        // Frames for others are not an error: the result is 0 whether or not a device answered.
        EXPECT_EQ(library_.OnFrameFromRobot(c.id, 3, data), 0);
        EXPECT_EQ(EmittedFrames().size(), c.answered ? 1u : 0u);
    }
    EmittedFrames().clear();
    library_.OnFrameFromRobot(kBase | 0x1000 | 5, 3, data);
    // Pins the echo's full ID: family base, API part and device number combine to 0x02041805.
    EXPECT_EQ(EmittedFrames(), (std::vector<Emitted>{{kBase | 0x1800 | 5, {1, 2, 3}}}));
}

TEST_F(SimLibraryTest, TheDevicesResultAndTheFaultSwitchApplyToOwnedFramesOnly) {
    Create(63);
    Create(1);
    const uint8_t data[1] = {0};
    EXPECT_EQ(library_.OnFrameFromRobot(kBase | 0x1000 | 63, 1, data), 77) << "the device's own result";
    // Device 1 would return 0 by itself, so the -9 can only come from the switch. The absent
    // device 2 and the foreign family still give 0 while it is set.
    library_.Hooks().SetFrameFromRobotResult(-9);
    EXPECT_EQ(library_.OnFrameFromRobot(kBase | 0x1000 | 1, 1, data), -9);
    EXPECT_EQ(library_.OnFrameFromRobot(kBase | 0x1000 | 2, 1, data), 0);
    EXPECT_EQ(library_.OnFrameFromRobot(0x05040000 | 0x1000 | 1, 1, data), 0);
}

TEST_F(SimLibraryTest, CreatingANumberAgainReplacesTheDeviceAndRetiresTheOldHandle) {
    const uint64_t first = Create(4);
    // The core accepts any name, so "volts" serves as a mark on the first device that must be gone
    // after the replacement.
    ASSERT_EQ(library_.SetPhysicsInput(first, "volts", 11.0), 0);
    const uint64_t second = Create(4);
    EXPECT_NE(first, second);
    EXPECT_NE(second, 0u);
    double value = 0;
    EXPECT_EQ(library_.GetPhysicsValue(first, "volts", value), -601);
    EXPECT_EQ(library_.GetLastError(), -601);
    EXPECT_EQ(library_.GetPhysicsValue(second, "volts", value), -2) << "a fresh device";
    EXPECT_EQ(library_.Init(first), -601);
    std::vector<uint32_t> ids;
    EXPECT_EQ(library_.GetSubscribedIds(first, ids), -601);
    // Update returns nothing, so silence is the evidence: 100 is ten status periods and would have
    // emitted a frame had it reached a device.
    library_.Update(first, 100);  // ignored
    EXPECT_TRUE(EmittedFrames().empty());
}

TEST_F(SimLibraryTest, BadCreateArgumentsAreRefused) {
    uint64_t handle = 0;
    EXPECT_EQ(library_.Create(-1, &handle), -2);
    // Device 63 is created in another test, so 64 is the first number past the upper end.
    EXPECT_EQ(library_.Create(64, &handle), -2);
    EXPECT_EQ(library_.Create(1, nullptr), -2);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(library_.GetLastError(), -2);
}

TEST_F(SimLibraryTest, FaultSwitchesFailCreateInitAndSetTheLastError) {
    library_.Hooks().SetCreateResult(-31);
    uint64_t handle = 0;
    EXPECT_EQ(library_.Create(1, &handle), -31);
    EXPECT_EQ(library_.GetLastError(), -31);
    // Setting 0 turns the switch off again, so the next Create runs normally.
    library_.Hooks().SetCreateResult(0);
    ASSERT_EQ(library_.Create(1, &handle), 0);
    library_.Hooks().SetInitResult(-32);
    EXPECT_EQ(library_.Init(handle), -32);
    library_.Hooks().SetLastError(1234);
    EXPECT_EQ(library_.GetLastError(), 1234);
    // Refused calls count too: one failed and one successful Create make 2, and the single failed
    // Init makes 1.
    EXPECT_EQ(library_.Hooks().CreateCalls(), 2);
    EXPECT_EQ(library_.Hooks().InitCalls(), 1);
}

TEST_F(SimLibraryTest, UpdateSendsTheStatusFramesThatFallDue) {
    const uint64_t handle = Create(2);
    library_.Update(handle, 4);
    EXPECT_TRUE(EmittedFrames().empty());
    // 4 + 6 reaches the period of 10 exactly, so elapsed time adds up across calls and a frame is
    // due at the period, not after it.
    library_.Update(handle, 6);
    EXPECT_EQ(EmittedFrames(), (std::vector<Emitted>{{kBase | ProbeDevice::kStatusApi | 2, {0x14, 0}}}));
    // Over three thousand periods pass in one step, but missed frames are not made up for.
    library_.Update(handle, 32767);
    EXPECT_EQ(EmittedFrames().size(), 2u) << "a long gap sends the frame once";
}

TEST_F(SimLibraryTest, SubscriptionsAreTheDevicesOwnPlusTheTestsExtra) {
    const uint64_t handle = Create(3);
    library_.Hooks().Subscribe(3, 0x123);
    // Registered for device 4, so it must not appear in device 3's list.
    library_.Hooks().Subscribe(4, 0x456);
    std::vector<uint32_t> ids;
    ASSERT_EQ(library_.GetSubscribedIds(handle, ids), 0);
    // The comparison includes order: the device's own IDs come first, then the added ones.
    EXPECT_EQ(ids, (std::vector<uint32_t>{0x05041403, 0x123}));
}

TEST_F(SimLibraryTest, DeliveredFramesAreRecordedAndCanBeAnswered) {
    Create(3);
    library_.Hooks().StartRecording();
    library_.Hooks().ReplyToDeliveredFrames(0x0204ABC3);
    const uint8_t data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Twelve bytes exceed a CAN payload; both the record and the reply are cut to the first eight.
    library_.DeliverFrame(0x05041403, 12, data, 3);
    library_.DeliverFrame(0x05041403, 2, data, 9);  // no such device: recorded, not answered
    const auto events = library_.Hooks().Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].data.size(), 8u) << "at most 8 payload bytes";
    EXPECT_EQ(events[1].deviceNumber, 9u);
    EXPECT_EQ(EmittedFrames(), (std::vector<Emitted>{{0x0204ABC3, {1, 2, 3, 4, 5, 6, 7, 8}}}));
}

TEST_F(SimLibraryTest, FramesAreHandedOverAfterTheLibraryReleasedItsLock) {
    const uint64_t handle = Create(6);
    // The engine may call back into the library while it takes a frame; that must not deadlock.
    int nested = -1;
    OnEmit() = [&] {
        double value = 0;
        nested = library_.GetPhysicsValue(handle, "none", value);
    };
    const uint8_t data[1] = {1};
    // The device's echo triggers the callback while this call is still on the stack.
    library_.OnFrameFromRobot(kBase | 6, 1, data);
    EXPECT_EQ(nested, -2);
}

TEST_F(SimLibraryTest, PhysicsValuesAreKeptByName) {
    const uint64_t handle = Create(8);
    EXPECT_EQ(library_.SetPhysicsInput(handle, "a", 1.5), 0);
    EXPECT_EQ(library_.SetPhysicsInput(handle, "a", 2.5), 0);
    double value = 0;
    EXPECT_EQ(library_.GetPhysicsValue(handle, "a", value), 0);
    EXPECT_EQ(value, 2.5);
    EXPECT_EQ(library_.GetPhysicsValue(handle, "b", value), -2);
    EXPECT_EQ(value, 2.5) << "a failed read leaves the output alone";
}

TEST(SimLibraryHooks, InjectingBeforeTheLibraryIsBoundFails) {
    // A bare hooks object is used because the fixture binds its library in the constructor, which
    // would hide this case.
    sim::TestHooks hooks;
    const uint8_t data[1] = {1};
    EXPECT_EQ(hooks.Inject(0x1, data, 1), -1);
}

}  // namespace sim_library_test
