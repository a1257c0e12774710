/*
 * Exercises the simulation engine end to end: devices are created through the platform calls, and
 * test hooks inside each device library count the calls and record the frames and updates that
 * reach it. Robot frames go straight to the bound libraries, while device frames go both into a
 * queue read by the robot side and to subscribed devices on the next pass. Most frame tests first
 * create their devices and stop the engine thread, then call passes by hand so that the order of
 * events is fixed. Timing tests install a manual clock before the first device exists, because
 * creating one starts the thread.
 */
#include "platform/sim/sim_engine.h"

#include <gtest/gtest.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sim/sim_platform.h"
#include "protocol/device_families.h"
#include "support/sim_test_util.h"

namespace platform = zorv::aldrith::platform;
using platform::DeviceType;
using platform::SimEngine;
using platform::can::_canframe_t;
using zorv::aldrith::sim::RecordedEvent;
using zorv::aldrith::sim::TestHooks;
using zorv::aldrith::testing_support::EventsOfKind;
using zorv::aldrith::testing_support::HooksOf;
using zorv::aldrith::testing_support::InstallManualClock;
using zorv::aldrith::testing_support::kAllKinds;
using zorv::aldrith::testing_support::WaitUntil;

namespace {

constexpr int kNotFound = SimEngine::kDeviceNotFound;

// One engine serves the whole process, so its devices, bindings and simulated time outlast a test
// body unless something resets them. Several tests assert absolute values, such as a bind count of
// 0 or a simulated time of 250 ms, and so need an engine that no earlier test has left in use.
SimEngine& Engine() { return SimEngine::Instance(); }

// Everything queued for the robot side, in order.
std::vector<_canframe_t> DrainQueue() {
    std::vector<_canframe_t> all;
    std::vector<_canframe_t> buffer(SimEngine::kDeviceToRobotCapacity);
    uint32_t count = 0;
    // The buffer is as large as the queue, so one read can empty it. The loop ends on the first
    // non-zero result, which is how an empty queue answers.
    while (Engine().ReadF2R(buffer.data(), static_cast<uint32_t>(buffer.size()), &count) == 0) {
        // Only the first count entries belong to this read; the rest of the buffer is filler or
        // left over from an earlier round.
        all.insert(all.end(), buffer.begin(), buffer.begin() + count);
    }
    return all;
}

std::vector<uint32_t> Ids(const std::vector<_canframe_t>& frames) {
    std::vector<uint32_t> ids;
    for (const auto& f : frames) ids.push_back(f.arbID);
    return ids;
}

// The frames among `frames` whose ID is in `ids`: the simulated motor controllers send frames of their
// own (power-up, status), which tests of the engine's plumbing leave aside.
std::vector<_canframe_t> WithIds(const std::vector<_canframe_t>& frames, std::initializer_list<uint32_t> ids) {
    std::vector<_canframe_t> kept;
    for (const auto& f : frames) {
        if (std::find(ids.begin(), ids.end(), f.arbID) != ids.end()) kept.push_back(f);
    }
    return kept;
}

// The frames a library was shown by the robot side.
std::vector<RecordedEvent> RobotFrames(DeviceType type) {
    return EventsOfKind(HooksOf(type), RecordedEvent::Kind::FrameFromRobot);
}

// The paths of the shared objects loaded into this process.
std::vector<std::string> LoadedObjects() {
    std::vector<std::string> paths;
    // The callback is a plain C function pointer, so the lambda cannot capture and the vector
    // travels through the void pointer instead. Returning 0 keeps the iteration going; any other
    // value would end it at the first object.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_name != nullptr) static_cast<std::vector<std::string>*>(out)->emplace_back(info->dlpi_name);
            return 0;
        },
        &paths);
    return paths;
}

// Creates the devices with the engine thread stopped afterwards, so a test drives passes itself.
void CreateStopped(std::initializer_list<std::pair<DeviceType, int>> devices) {
    // The ASSERT macros return from the enclosing function without a value, so this helper has to
    // return void.
    for (const auto& [type, number] : devices) ASSERT_EQ(platform::SimCreate(type, number), 0);
    // This stops the thread but keeps the devices. Passes that ran before the stop may already
    // have queued frames, which is why tests drain the queue or filter it by ID.
    ASSERT_EQ(platform::SimDestroyAll(), 0);
}

}  // namespace

TEST(SimEngineBinding, UnknownKindBindsNothingAndKinds2And3BindTheImuLibraryOnceEach) {
    // The first kind past those of the families table is unknown, and so is the table's "none".
    EXPECT_EQ(platform::SimCreate(static_cast<DeviceType>(platform::kDeviceTypeCount), 1), 101);
    EXPECT_EQ(platform::SimCreate(static_cast<DeviceType>(-1), 1), 101);
    // A rejected kind must fail before any library is touched, so every count is still zero and no
    // thread was started.
    for (DeviceType type : kAllKinds) EXPECT_EQ(HooksOf(type).BindCount(), 0);
    EXPECT_FALSE(Engine().IsRunning());

    // Both IMU kinds are served by one library and so share this set of hooks. Bindings are made
    // per kind: the second TirrelIMU device reuses the first binding and the count stays 1, while
    // the kind behind a controller adds its own and makes it 2.
    const TestHooks& imu = HooksOf(DeviceType::TirrelIMU);
    ASSERT_EQ(platform::SimCreate(DeviceType::TirrelIMU, 1), 0);
    ASSERT_EQ(platform::SimCreate(DeviceType::TirrelIMU, 2), 0);
    EXPECT_EQ(imu.BindCount(), 1);
    ASSERT_EQ(platform::SimCreate(DeviceType::TirrelIMUThroughMotController, 3), 0);
    EXPECT_EQ(imu.BindCount(), 2);
    EXPECT_EQ(HooksOf(DeviceType::MorvoQRK).BindCount(), 0);
}

// The families table names each simulated family's library file and kinds; creating a device of a
// kind binds the library of that file, and no other.
TEST(SimEngineBinding, EachSimulatedFamilyOfTheTableBindsItsOwnLibraryFile) {
    // The list is taken before the loop creates any device, so a match shows that the library file
    // was in the process without the creation below having to load it.
    const std::vector<std::string> loaded = LoadedObjects();
    for (const zorv::aldrith::protocol::DeviceFamily& family : zorv::aldrith::protocol::kDeviceFamilies) {
        SCOPED_TRACE(std::string(family.name));
        if (!family.Simulated()) {
            EXPECT_EQ(family.simKind, zorv::aldrith::protocol::kNoSimKind);
            continue;
        }
        const std::string file = "lib" + std::string(family.simLibrary) + ".so";
        // A path matches when it ends in the file name and that name is a whole path component:
        // for libA.so, /opt/libA.so matches but /opt/mylibA.so does not. The length test comes
        // first because the sizes are unsigned and the subtraction would wrap around for a shorter
        // path.
        EXPECT_TRUE(std::any_of(loaded.begin(), loaded.end(), [&](const std::string& path) {
            return path.size() >= file.size() && path.compare(path.size() - file.size(), file.size(), file) == 0 &&
                   (path.size() == file.size() || path[path.size() - file.size() - 1] == '/');
        })) << file;
        const auto kind = static_cast<DeviceType>(family.simKind);
        // The count is compared as a difference, so the check does not depend on what was bound to
        // this library earlier.
        const int bindsBefore = HooksOf(kind).BindCount();
        ASSERT_EQ(platform::SimCreate(kind, 7), 0);
        EXPECT_EQ(HooksOf(kind).BindCount(), bindsBefore + 1);
    }
}

TEST(SimEngineDevices, CreatingTheSameDeviceTwiceKeepsTheSecondHandle) {
    const TestHooks& hooks = HooksOf(DeviceType::MorvoQRK);
    ASSERT_EQ(platform::SimCreate(DeviceType::MorvoQRK, 4), 0);
    ASSERT_EQ(platform::SimCreate(DeviceType::MorvoQRK, 4), 0);
    // The engine does not short-circuit a repeated number: both calls go through the library's
    // create and init, and the newer handle takes the place of the stored one.
    EXPECT_EQ(hooks.CreateCalls(), 2);
    EXPECT_EQ(hooks.InitCalls(), 2);
    // The library replaced the device on the second Create, so only the second handle still works.
    EXPECT_EQ(platform::SimSetPhysicsInput(DeviceType::MorvoQRK, 4, "BusVoltage", 12.5), 0);
    double value = 0;
    EXPECT_EQ(platform::SimGetPhysicsValue(DeviceType::MorvoQRK, 4, "BusVoltage", value), 0);
    EXPECT_EQ(value, 12.5);
}

TEST(SimEngineDevices, AFailingLibraryCreateOrInitStoresNothing) {
    struct Case {
        const char* what;
        void (TestHooks::*fail)(int);
        int result;
    };
    // Pointers to the setter members let one loop body cover both stages of creation. The values
    // -7 and 9 differ in sign and from the engine's own codes, so the check below shows that the
    // library's result is passed on unchanged.
    const Case cases[] = {{"Create", &TestHooks::SetCreateResult, -7}, {"Init", &TestHooks::SetInitResult, 9}};
    TestHooks& hooks = HooksOf(DeviceType::Vortisk);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        (hooks.*c.fail)(c.result);
        EXPECT_EQ(platform::SimCreate(DeviceType::Vortisk, 1), c.result);
        (hooks.*c.fail)(0);
        // A failed creation must leave neither a running thread nor an entry, so the destroy and
        // last-error calls below find no device.
        EXPECT_FALSE(Engine().IsRunning());
        EXPECT_EQ(platform::SimDestroy(DeviceType::Vortisk, 1), kNotFound);
        EXPECT_EQ(platform::SimGetLastError(DeviceType::Vortisk, 1), kNotFound);
    }
    // With both switches back at 0 the same number can be created, so the earlier failures left
    // nothing behind that blocks it.
    EXPECT_EQ(platform::SimCreate(DeviceType::Vortisk, 1), 0);
}

TEST(SimEngineDevices, UnknownDevicesAnswer200AndLeaveTheTablesAlone) {
    double value = -1;
    EXPECT_EQ(platform::SimDestroy(DeviceType::PellanTVK, 3), kNotFound);
    EXPECT_EQ(platform::SimGetPhysicsValue(DeviceType::PellanTVK, 3, "x", value), kNotFound);
    EXPECT_EQ(platform::SimSetPhysicsInput(DeviceType::PellanTVK, 3, "x", 1.0), kNotFound);
    EXPECT_EQ(platform::SimGetLastError(DeviceType::PellanTVK, 3), kNotFound);
    // The output argument still holds its starting value, so a look-up that finds no device does
    // not write to it.
    EXPECT_EQ(value, -1);

    ASSERT_EQ(platform::SimCreate(DeviceType::PellanTVK, 3), 0);
    // From here device 3 exists, so these calls miss in two other ways: a wrong number under a
    // known kind, then a right number under a kind that has no device.
    EXPECT_EQ(platform::SimGetPhysicsValue(DeviceType::PellanTVK, 4, "x", value), kNotFound);
    EXPECT_EQ(platform::SimDestroy(DeviceType::PellanTVK, 4), kNotFound);
    EXPECT_EQ(platform::SimDestroy(DeviceType::MorvoZD, 3), kNotFound);
    // Neither the look-ups nor the failed destroys made or removed an entry.
    EXPECT_EQ(platform::SimDestroy(DeviceType::PellanTVK, 3), 0);
    EXPECT_EQ(platform::SimDestroy(DeviceType::PellanTVK, 3), kNotFound);
    EXPECT_EQ(platform::SimGetPhysicsValue(DeviceType::PellanTVK, 4, "x", value), kNotFound);
}

TEST(SimEngineDevices, PhysicsAndLastErrorComeFromTheDevicesLibrary) {
    ASSERT_EQ(platform::SimCreate(DeviceType::MorvoZD, 2), 0);
    ASSERT_EQ(platform::SimCreate(DeviceType::Vortisk, 2), 0);
    EXPECT_EQ(platform::SimSetPhysicsInput(DeviceType::MorvoZD, 2, "Temperature", 3.25), 0);
    double value = 0;
    EXPECT_EQ(platform::SimGetPhysicsValue(DeviceType::MorvoZD, 2, "Temperature", value), 0);
    EXPECT_EQ(value, 3.25);
    // Same number, other kind: another device in another library.
    EXPECT_EQ(platform::SimGetPhysicsValue(DeviceType::Vortisk, 2, "Temperature", value), -2);

    // The error set here belongs to the MorvoZD library alone. The -2 expected from Vortisk is
    // what its failed Temperature read just above left behind; it is not the engine's not-found
    // code, so that read did reach the library.
    HooksOf(DeviceType::MorvoZD).SetLastError(-321);
    EXPECT_EQ(platform::SimGetLastError(DeviceType::MorvoZD, 2), -321);
    EXPECT_EQ(platform::SimGetLastError(DeviceType::Vortisk, 2), -2) << "the library's own last failure";
}

TEST(SimEngineThread, DestroyingTheLastDeviceStopsTheThreadAndCreateRestartsIt) {
    EXPECT_FALSE(Engine().IsRunning());
    ASSERT_EQ(platform::SimCreate(DeviceType::MorvoQRK, 1), 0);
    ASSERT_EQ(platform::SimCreate(DeviceType::Vortisk, 1), 0);
    EXPECT_TRUE(Engine().IsRunning());
    EXPECT_EQ(platform::SimDestroy(DeviceType::MorvoQRK, 1), 0);
    // One device of another kind is left, and that is enough to keep the thread alive; it stops
    // only when the last device of all kinds goes.
    EXPECT_TRUE(Engine().IsRunning());
    EXPECT_EQ(platform::SimDestroy(DeviceType::Vortisk, 1), 0);
    EXPECT_FALSE(Engine().IsRunning());
    ASSERT_EQ(platform::SimCreate(DeviceType::Vortisk, 1), 0);
    EXPECT_TRUE(Engine().IsRunning());

    // Destroy-all stops only the thread: the device is still there.
    EXPECT_EQ(platform::SimDestroyAll(), 0);
    EXPECT_FALSE(Engine().IsRunning());
    EXPECT_EQ(platform::SimSetPhysicsInput(DeviceType::Vortisk, 1, "Position", 1.0), 0);
    // Stopping an engine that is already stopped also succeeds.
    EXPECT_EQ(platform::SimDestroyAll(), 0);
}

TEST(SimEngineThread, ElapsedTimeIsMeasuredClampedAndSurvivesARestart) {
    auto& clock = InstallManualClock();
    TestHooks& hooks = HooksOf(DeviceType::PellanTVK);
    // Recording starts before the device is created, so the very first update of the engine thread
    // is captured as well.
    hooks.StartRecording();
    ASSERT_EQ(platform::SimCreate(DeviceType::PellanTVK, 7), 0);
    ASSERT_TRUE(WaitUntil([&] { return !EventsOfKind(hooks, RecordedEvent::Kind::Update).empty(); }));
    // The thread is stopped before the events are examined, so from here on passes run only when
    // the test asks for them.
    ASSERT_EQ(platform::SimDestroyAll(), 0);
    // The clock never moved: the first pass measured nothing and so did every later one.
    for (const auto& update : EventsOfKind(hooks, RecordedEvent::Kind::Update)) {
        EXPECT_EQ(update.deviceNumber, 7u);
        EXPECT_EQ(update.elapsedMs, 0);
    }
    EXPECT_EQ(Engine().SimulatedTimeMs(), 0u);

    struct Step {
        int64_t advanceMs;
        int expectedElapsed;
    };
    // 40000 ms is clamped to 32767 and a step back counts as 0, yet each pass keeps the real clock
    // reading as its next starting point. The clock goes 40000, 39995, 40002, so the last pass
    // measures 7; had the backward reading been ignored it would measure 2.
    for (const Step s : {Step{40'000, 32767}, Step{-5, 0}, Step{7, 7}}) {
        SCOPED_TRACE(s.advanceMs);
        clock.AdvanceMs(s.advanceMs);
        hooks.ClearEvents();
        const uint32_t before = Engine().SimulatedTimeMs();
        Engine().RunPass();
        EXPECT_EQ(Engine().SimulatedTimeMs() - before, static_cast<uint32_t>(s.expectedElapsed));
        const auto updates = EventsOfKind(hooks, RecordedEvent::Kind::Update);
        ASSERT_EQ(updates.size(), 1u);
        EXPECT_EQ(updates[0].elapsedMs, s.expectedElapsed);
    }

    // Stopped for more than 32.767 s: the first pass after the restart measures from the last sample.
    const uint32_t beforeRestart = Engine().SimulatedTimeMs();
    clock.AdvanceMs(50'000);
    // Creating a second device is what restarts the thread; the first one is still in the table.
    ASSERT_EQ(platform::SimCreate(DeviceType::PellanTVK, 8), 0);
    ASSERT_TRUE(WaitUntil([&] { return Engine().SimulatedTimeMs() != beforeRestart; }));
    ASSERT_EQ(platform::SimDestroyAll(), 0);
    // The exact value holds however many passes the thread managed: the first turns 50000 ms into
    // 32767, and the later ones add 0 because the manual clock stands still.
    EXPECT_EQ(Engine().SimulatedTimeMs() - beforeRestart, 32767u);
}

TEST(SimEngineFrames, ARobotFrameReachesEveryBoundLibraryOnce) {
    CreateStopped({{DeviceType::MorvoQRK, 1},
                   {DeviceType::PellanTVK, 1},
                   {DeviceType::TirrelIMU, 1},
                   {DeviceType::TirrelIMUThroughMotController, 2},  // the IMU library, bound a second time
                   {DeviceType::MorvoZD, 1},
                   {DeviceType::Vortisk, 1}});
    for (DeviceType type : kAllKinds) HooksOf(type).StartRecording();
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(Engine().SendToLibraries(0x0C0FFEE1, data, 8), 0);
    for (DeviceType type : {DeviceType::MorvoQRK, DeviceType::PellanTVK, DeviceType::TirrelIMU, DeviceType::MorvoZD,
                            DeviceType::Vortisk}) {
        SCOPED_TRACE(static_cast<int>(type));
        const auto frames = RobotFrames(type);
        // For the IMU library this is the telling case: it is bound under two kinds, and one call
        // per binding would record the frame twice.
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].arbId, 0x0C0FFEE1u);
        EXPECT_EQ(frames[0].data, std::vector<uint8_t>(data, data + 8));
    }
}

TEST(SimEngineFrames, TheFirstNonZeroLibraryResultIsReturnedAndEveryLibraryIsCalled) {
    CreateStopped({{DeviceType::MorvoQRK, 2}, {DeviceType::PellanTVK, 2}, {DeviceType::MorvoZD, 2}});
    // The recordings show which libraries were called, which the single returned result cannot.
    for (DeviceType type : kAllKinds) HooksOf(type).StartRecording();
    HooksOf(DeviceType::MorvoQRK).SetFrameFromRobotResult(-11);
    HooksOf(DeviceType::MorvoZD).SetFrameFromRobotResult(-22);
    const uint8_t data[2] = {0xAA, 0xBB};
    // Both controller libraries own 0x0204xx02; the kind-0 library answers first.
    EXPECT_EQ(Engine().SendToLibraries(0x02041402, data, 2), -11);
    // The first library has already answered -11, and this one must still be shown the frame.
    EXPECT_EQ(RobotFrames(DeviceType::MorvoZD).size(), 1u);
    // A frame no library owns: every library answers 0 whatever its switch says.
    EXPECT_EQ(Engine().SendToLibraries(0x02041403, data, 2), 0);
    // The device number is 2 as before, but the upper half is 0x0104 instead of 0x0204, so no
    // library owns the frame and the switches set above have no effect.
    EXPECT_EQ(Engine().SendToLibraries(0x01041402, data, 2), 0);
    // Three sends give three recorded frames, whatever the other libraries returned and whoever
    // owned the ID.
    EXPECT_EQ(RobotFrames(DeviceType::PellanTVK).size(), 3u);
}

TEST(SimEngineFrames, ARobotFrameLongerThanEightBytesReachesLibrariesAsEight) {
    CreateStopped({{DeviceType::Vortisk, 1}});
    HooksOf(DeviceType::Vortisk).StartRecording();
    uint8_t data[12];
    for (uint8_t i = 0; i < 12; ++i) data[i] = i;
    EXPECT_EQ(Engine().SendToLibraries(0x05041401, data, 12), 0);
    EXPECT_EQ(Engine().SendToLibraries(0x05041401, nullptr, 5), 0);
    const auto frames = RobotFrames(DeviceType::Vortisk);
    ASSERT_EQ(frames.size(), 2u);
    // The source holds 0 to 11; bytes 0 to 7 arrive and 8 to 11 are dropped without the send
    // reporting an error.
    EXPECT_EQ(frames[0].data, std::vector<uint8_t>(data, data + 8));
    EXPECT_TRUE(frames[1].data.empty()) << "no payload, no length";
}

TEST(SimEngineFrames, AnImuBehindAControllerIsReachedUnderTheControllersIdsUntilDestroyed) {
    CreateStopped(
        {{DeviceType::MorvoQRK, 5}, {DeviceType::TirrelIMUThroughMotController, 5}, {DeviceType::Vortisk, 1}});
    for (DeviceType type : kAllKinds) HooksOf(type).StartRecording();
    const uint8_t data[1] = {1};
    const uint32_t robotId = 0x02040C05;  // API class 3 of controller 5
    // 0x02040C05 splits into upper half 0x0204, API class 3 (0x0C00 shifted right by 10) and
    // device number 5. Class 3 is a rewritten class and 5 is an IMU behind a controller, so only
    // the upper half changes, giving 0x15040C05.
    EXPECT_EQ(Engine().SendToLibraries(robotId, data, 1), 0);
    EXPECT_EQ(Engine().SendToLibraries(0x02040C06, data, 1), 0) << "another device number is not rewritten";
    for (DeviceType type : {DeviceType::MorvoQRK, DeviceType::TirrelIMU, DeviceType::Vortisk}) {
        const auto frames = RobotFrames(type);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].arbId, 0x15040C05u) << "every library sees the rewritten ID";
        EXPECT_EQ(frames[1].arbId, 0x02040C06u);
    }

    // Once that IMU is destroyed its number no longer rewrites.
    ASSERT_EQ(platform::SimDestroy(DeviceType::TirrelIMUThroughMotController, 5), 0);
    HooksOf(DeviceType::Vortisk).ClearEvents();
    EXPECT_EQ(Engine().SendToLibraries(robotId, data, 1), 0);
    const auto frames = RobotFrames(DeviceType::Vortisk);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].arbId, robotId);
    // The mark that drives the rewriting goes away with the IMU, even though the controller with
    // the same number 5 still exists.
    EXPECT_FALSE(Engine().IsThroughController(5));
}

TEST(SimEngineFrames, AFrameOfAnImuBehindAControllerIsQueuedUnderBothIds) {
    CreateStopped({{DeviceType::TirrelIMUThroughMotController, 5}});
    DrainQueue();  // what the simulated IMU announces when it starts
    const TestHooks& imu = HooksOf(DeviceType::TirrelIMU);
    const std::vector<uint8_t> payload = {9, 8, 7};
    ASSERT_EQ(imu.Inject(0x15041C05, payload), 0);  // API class 7: rewritten
    ASSERT_EQ(imu.Inject(0x15041005, payload), 0);  // API class 4: not
    ASSERT_EQ(imu.Inject(0x15041C06, payload), 0);  // not an IMU behind a controller
    const auto frames = DrainQueue();
    // Three injected frames become four: the rewritten one takes two places, its device ID first
    // and the robot-side ID right after it. The whole list is compared, so the queue has to be
    // drained before injecting.
    EXPECT_EQ(Ids(frames), (std::vector<uint32_t>{0x15041C05, 0x02041C05, 0x15041005, 0x15041C06}));
    for (const auto& f : frames) {
        EXPECT_EQ(f.len, 3);
        EXPECT_EQ(std::vector<uint8_t>(f.data, f.data + 3), payload);
    }
}

TEST(SimEngineFrames, ADeviceFrameLongerThanEightBytesIsCutOnEntry) {
    CreateStopped({{DeviceType::Vortisk, 1}, {DeviceType::MorvoQRK, 1}});
    TestHooks& controller = HooksOf(DeviceType::MorvoQRK);
    controller.StartRecording();
    controller.Subscribe(1, 0x05041381);
    std::vector<uint8_t> longFrame(100);
    for (size_t i = 0; i < longFrame.size(); ++i) longFrame[i] = static_cast<uint8_t>(i + 1);
    ASSERT_EQ(HooksOf(DeviceType::Vortisk).Inject(0x05041381, longFrame.data(), 100), 0);
    // A length without a payload pointer must not be believed: the frame is still queued, but with
    // length 0.
    ASSERT_EQ(HooksOf(DeviceType::Vortisk).Inject(0x05041382, nullptr, 6), 0);

    const auto frames = WithIds(DrainQueue(), {0x05041381, 0x05041382});
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].len, 8);
    EXPECT_EQ(std::vector<uint8_t>(frames[0].data, frames[0].data + 8),
              std::vector<uint8_t>(longFrame.begin(), longFrame.begin() + 8));
    EXPECT_EQ(frames[1].len, 0);

    // The subscriber is served from the stored latest frame rather than from the robot queue, so
    // the pass checks that this copy was cut to 8 bytes too.
    Engine().RunPass();
    const auto delivered = EventsOfKind(controller, RecordedEvent::Kind::DeliveredFrame);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].data.size(), 8u);
}

TEST(SimEngineFrames, ADeviceFrameReachesSubscribersInTheNextPassBeforeTheirUpdate) {
    auto& clock = InstallManualClock();
    CreateStopped({{DeviceType::MorvoQRK, 1}, {DeviceType::MorvoQRK, 2}, {DeviceType::Vortisk, 3}});
    TestHooks& controllers = HooksOf(DeviceType::MorvoQRK);
    controllers.Subscribe(1, 0x05041383);
    controllers.Subscribe(2, 0x0504FFFF);  // never sent
    // This pass uses up pending frames and samples the clock, so the recorded pass below contains
    // only the injected frame and measures exactly 3 ms.
    Engine().RunPass();
    controllers.StartRecording();
    const TestHooks& encoder = HooksOf(DeviceType::Vortisk);
    ASSERT_EQ(encoder.Inject(0x05041383, std::vector<uint8_t>{1}), 0);
    ASSERT_EQ(encoder.Inject(0x05041383, std::vector<uint8_t>{2}), 0);  // overwrites the first

    clock.AdvanceMs(3);
    Engine().RunPass();
    const auto events = controllers.Events();
    // One delivery and two updates: device 2 subscribed to an ID that never arrives, so it is only
    // updated. The delivery comes first, so a device has the new data when its update runs.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, RecordedEvent::Kind::DeliveredFrame);
    EXPECT_EQ(events[0].arbId, 0x05041383u);
    EXPECT_EQ(events[0].deviceNumber, 1u);
    EXPECT_EQ(events[0].data, std::vector<uint8_t>{2}) << "only the latest frame of an ID is delivered";
    EXPECT_EQ(events[1].kind, RecordedEvent::Kind::Update);
    EXPECT_EQ(events[1].deviceNumber, 1u);
    EXPECT_EQ(events[1].elapsedMs, 3);
    EXPECT_EQ(events[2].kind, RecordedEvent::Kind::Update);
    EXPECT_EQ(events[2].deviceNumber, 2u);

    controllers.ClearEvents();
    // Nothing was injected since the last pass, so a frame that has been delivered must not be
    // offered again.
    Engine().RunPass();
    EXPECT_TRUE(EventsOfKind(controllers, RecordedEvent::Kind::DeliveredFrame).empty()) << "delivered once";
}

TEST(SimEngineFrames, ADeviceMayTransmitWhileAFrameIsDeliveredToIt) {
    CreateStopped({{DeviceType::MorvoQRK, 1}, {DeviceType::Vortisk, 3}});
    TestHooks& controller = HooksOf(DeviceType::MorvoQRK);
    controller.Subscribe(1, 0x05041383);
    controller.ReplyToDeliveredFrames(0x02041BC1);  // an ID the controller sends nothing else under
    ASSERT_EQ(HooksOf(DeviceType::Vortisk).Inject(0x05041383, std::vector<uint8_t>{4, 5}), 0);
    Engine().RunPass();  // would deadlock if the delivery held the latest-frame lock
    const auto frames = WithIds(DrainQueue(), {0x05041383, 0x02041BC1});
    // The encoder's frame is queued when it is injected and the reply only during the pass, which
    // fixes this order. The reply carries the delivered payload, hence length 2 and second byte 5
    // below.
    EXPECT_EQ(Ids(frames), (std::vector<uint32_t>{0x05041383, 0x02041BC1}));
    EXPECT_EQ(frames[1].len, 2);
    EXPECT_EQ(frames[1].data[1], 5);
}

// A device that answers a delivered frame under the same ID replaces the latest frame of that ID in
// the middle of a pass: the devices after it in that pass still get the frame the pass delivers.
TEST(SimEngineFrames, AFrameSentDuringADeliveryDoesNotKeepThePassFromTheDevicesAfterIt) {
    auto& clock = InstallManualClock();
    CreateStopped({{DeviceType::MorvoQRK, 1}, {DeviceType::MorvoQRK, 2}, {DeviceType::Vortisk, 3}});
    TestHooks& controllers = HooksOf(DeviceType::MorvoQRK);
    controllers.Subscribe(1, 0x05041383);
    controllers.Subscribe(2, 0x05041383);
    controllers.ReplyToDeliveredFrames(0x05041383);
    // This pass clears out what the devices sent at creation, so the recorded one starts with only
    // the injected frame pending.
    Engine().RunPass();
    controllers.StartRecording();
    ASSERT_EQ(HooksOf(DeviceType::Vortisk).Inject(0x05041383, std::vector<uint8_t>{7}), 0);

    clock.AdvanceMs(1);
    Engine().RunPass();
    const auto events = controllers.Events();
    std::vector<std::pair<RecordedEvent::Kind, uint32_t>> order;
    for (const RecordedEvent& e : events) order.emplace_back(e.kind, e.deviceNumber);
    using K = RecordedEvent::Kind;
    // All deliveries of a pass come before its updates. Exactly four events also means that the
    // replies sent under the same ID are not delivered within the pass that produced them.
    EXPECT_EQ(order, (std::vector<std::pair<K, uint32_t>>{
                         {K::DeliveredFrame, 1}, {K::DeliveredFrame, 2}, {K::Update, 1}, {K::Update, 2}}));
}

TEST(SimEngineFrames, TheDeviceToRobotQueueKeepsExactlyTenThousandFrames) {
    // The two sizes sit on either side of the limit: 10000 frames are all kept, while one more
    // empties the queue, so the drain finds 0 frames and not 10000.
    for (const uint32_t n : {SimEngine::kDeviceToRobotCapacity, SimEngine::kDeviceToRobotCapacity + 1}) {
        SCOPED_TRACE(n);
        const uint8_t data[1] = {1};
        // Frames are handed in directly, so neither a device nor a running thread is needed. The
        // three alternating IDs show that the limit counts frames, not distinct IDs.
        for (uint32_t i = 0; i < n; ++i) Engine().OnFrameFromDevice(0x100 + i % 3, 1, data);
        EXPECT_EQ(DrainQueue().size(), n == SimEngine::kDeviceToRobotCapacity ? n : 0u);
        EXPECT_EQ(Engine().QueuedDeviceFrames(), 0u);
    }
    _canframe_t out[1];
    uint32_t count = 5;
    // A frame with neither payload nor length still takes a place in the queue, which the last
    // check of this test relies on.
    Engine().OnFrameFromDevice(0x100, 0, nullptr);
    EXPECT_EQ(Engine().ReadF2R(out, 0, &count), -2);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Engine().QueuedDeviceFrames(), 1u) << "a read of capacity 0 takes nothing";
}

TEST(SimEngineFrames, QueuedFramesCarryTheSimulatedTimeOfTheRead) {
    auto& clock = InstallManualClock();
    CreateStopped({{DeviceType::Vortisk, 1}});
    Engine().RunPass();
    clock.AdvanceMs(250);
    Engine().RunPass();
    ASSERT_EQ(Engine().SimulatedTimeMs(), 250u);
    // An ID the encoder never sends, so that its own status frames are told apart.
    ASSERT_EQ(HooksOf(DeviceType::Vortisk).Inject(0x05041381, std::vector<uint8_t>{1}), 0);
    // The frame was injected at 250 ms and is read after another 10 ms have been simulated. The
    // stamp of 260000 µs therefore comes from the time of the read; a stamp taken on entry would
    // be 250000.
    clock.AdvanceMs(10);
    Engine().RunPass();
    const auto frames = WithIds(DrainQueue(), {0x05041381});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].timeStampUs, 260'000u);
}

TEST(SimEngineLog, TheLibraryLogSinkPrintsNothingAndReturnsZero) {
    ::testing::internal::CaptureStdout();
    // Output is captured around both calls because a return value of 0 alone would not show that
    // the sink stays silent.
    EXPECT_EQ(SimEngine::Log("Dumped all F2R buffered frames (%i)\n"), 0);
    EXPECT_EQ(SimEngine::Log("%i frames\n", 42), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(SimPlatform, ABasePlatformImplementsNothingAndThePlatformCallsSucceed) {
    // The base class answers 102 for each device call, which keeps an unimplemented operation
    // apart from the 101 of an unknown kind and from the not-found code of a missing device.
    platform::BaseSimPlatform base;
    double value = 0;
    EXPECT_EQ(base.SimCreate(DeviceType::MorvoQRK, 1), 102);
    EXPECT_EQ(base.SimDestroy(DeviceType::MorvoQRK, 1), 102);
    EXPECT_EQ(base.SimDestroyAll(), 102);
    EXPECT_EQ(base.SimSetPhysicsInput(DeviceType::MorvoQRK, 1, "x", 1), 102);
    EXPECT_EQ(base.SimGetPhysicsValue(DeviceType::MorvoQRK, 1, "x", value), 102);
    EXPECT_EQ(base.SimGetLastError(DeviceType::MorvoQRK, 1), 102);
    // These two are free functions that do not go through the base object above, so they succeed
    // where its methods answer 102.
    EXPECT_EQ(platform::StartPlatform(), 0);
    EXPECT_EQ(platform::DisposePlatform(), 0);
}
