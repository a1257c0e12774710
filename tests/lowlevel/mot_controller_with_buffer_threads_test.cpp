// The streaming thread against everything else that touches the object: calls through the handle
// registry while a profile streams, a point stream destroyed under it, and the controller itself
// destroyed mid-profile.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "capi/family.h"
#include "lowlevel/mot_controller_factory.h"
#include "lowlevel/mot_controller_control_frame.h"
#include "lowlevel/mot_controller_with_buffer_fixture.h"

namespace zorv::aldrith::testing_support::mot_controller_with_buffer_threads_test {
namespace {

namespace cf = motorcontrol::lowlevel::control_frame;

constexpr uint32_t kMainControlApi = 0x40080;

// A C family of buffered motor controllers, as the C API builds it: the object shares the handle's
// device lock.
struct ControllerTraits {
    using Object = MotControllerWithBuffer_LowLevel;
    static constexpr std::optional<capi::DestroyAllFamily> kDestroyAll = std::nullopt;
    static int32_t Describe(void*, char*, int32_t, size_t*) { return 0; }
};

bool Finished(MotControllerWithBuffer_LowLevel& c) {
    return c.GetMotionProfileState() == MotionProfileState::kFinished;
}

TEST_F(MotControllerWithBufferTest, CallsThroughTheRegistryAndTheStreamingThreadNeverEditTheObjectAtOnce) {
    auto& registry = capi::Family<ControllerTraits>::Instance();
    controller_.reset();  // replaced by one made the C API's way
    void* handle = registry.Create("Create", [](capi::DeviceLock& lock) {
        return motorcontrol::lowlevel::CreateMotControllerLowLevel(kDeviceNumber, "Morvo QRK", "", &lock);
    });
    ASSERT_NE(handle, nullptr);
    MotControllerWithBuffer_LowLevel& controller =
        *static_cast<MotControllerWithBuffer_LowLevel*>(capi::Family<ControllerTraits>::Find(handle)->object);
    const uint32_t mainId = controller.GetBaseID() | kMainControlApi;

    EnableRobot();
    void* streamHandle = CreateSmoothMoveStream(60, 10, 3000);
    const auto stream = ShareStream(streamHandle);
    ASSERT_EQ(registry.Call(handle, "StartMotionProfile",
                            [&](MotControllerWithBuffer_LowLevel& c) { return c.StartMotionProfile(stream, 5, 6); }),
              0);

    // Each thread edits or reads what the streaming thread edits too: the control frame, the last
    // error, the buffer and its state. The motion-profile calls pause between rounds so that the
    // control-frame calls (which take no lock of their own) also meet the thread mid-pass.
    std::atomic<bool> done{false};
    std::vector<std::thread> callers;
    callers.emplace_back([&] {
        while (!done) {
            registry.CallVoid(handle, "SetNeutralMode",
                              [](MotControllerWithBuffer_LowLevel& c) { c.SetNeutralMode(2); });
            registry.CallVoid(handle, "SetSensorPhase",
                              [](MotControllerWithBuffer_LowLevel& c) { c.SetSensorPhase(true); });
            registry.With(handle, "op", [](MotControllerWithBuffer_LowLevel& c) { return c.GetLastError(); });
        }
    });
    callers.emplace_back([&] {
        while (!done) {
            registry.With(handle, "op", [](MotControllerWithBuffer_LowLevel& c) {
                uint64_t rem = 0, cnt = 0;
                uint32_t btm = 0;
                return c.GetMotionProfileStatus(&rem, &cnt, &btm, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, nullptr);
            });
            registry.With(handle, "op", [](MotControllerWithBuffer_LowLevel& c) {
                bool full = false;
                return c.IsMotionProfileTopLevelBufferFull(&full);
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    callers.emplace_back([&] {
        while (!done) {
            registry.With(handle, "op", [](MotControllerWithBuffer_LowLevel& c) { return c.ProcessMotionProfileBuffer(); });
            registry.With(handle, "op",
                          [](MotControllerWithBuffer_LowLevel& c) { return c.ChangeMotionControlFramePeriod(10); });
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });

    const bool finished = WaitUntil([&] {
        bool f = false;
        registry.With(handle, "op", [&](MotControllerWithBuffer_LowLevel& c) { return c.IsMotionProfileFinished(&f); });
        return f;
    });
    done = true;
    for (std::thread& t : callers) t.join();
    ASSERT_TRUE(finished);

    // No edit was lost: the thread's hold and the callers' bits are all in the frame.
    const std::optional<Payload> frame = StoredControlFrame(mainId);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(DemandOf(*frame), (Demand{6, 2}));
    EXPECT_EQ(cf::GetField(frame->data(), cf::kNeutralMode), 2u);
    EXPECT_EQ(cf::GetField(frame->data(), cf::kSensorPhase), 1u);
    EXPECT_EQ(registry.Destroy(handle), 0);
}

// How the application lets go of the stream while the controller streams from it.
struct StreamRelease {
    const char* name;
    void (*release)(void* handle);
};

class StreamDestroyedMidProfileTest : public MotControllerWithBufferTest,
                                      public ::testing::WithParamInterface<StreamRelease> {};

TEST_P(StreamDestroyedMidProfileTest, TheControllerKeepsTheStreamUntilItStopsAndTheProfileRunsToItsEnd) {
    EnableRobot();
    void* handle = CreateSmoothMoveStream(80, 10, 4000);
    std::weak_ptr<motion::BuffTrajPointStream_LowLevel> watch;
    {
        const auto stream = ShareStream(handle);
        watch = stream;
        ASSERT_EQ(controller_->StartMotionProfile(stream, 5, 6), 0);
    }
    ASSERT_TRUE(WaitUntil([&] { return controller_->GetMotionProfileState() == MotionProfileState::kRunning; }));
    GetParam().release(handle);
    void* looked = nullptr;
    EXPECT_EQ(c_BuffTrajPointStream_Lookup(handle, &looked), -601);
    EXPECT_FALSE(watch.expired()) << "the controller still reads from it";

    ASSERT_TRUE(WaitUntil([&] { return Finished(*controller_); }));
    EXPECT_EQ(ReadProfileStatus(*controller_).topBufferCnt, 0u);
    controller_->StopMotionProfile();
    EXPECT_TRUE(watch.expired()) << "a stopped controller lets the stream go";
}

INSTANTIATE_TEST_SUITE_P(
    Release, StreamDestroyedMidProfileTest,
    ::testing::Values(StreamRelease{"Destroy", [](void* h) { EXPECT_EQ(c_BuffTrajPointStream_Destroy(h), 0); }},
                      StreamRelease{"DestroyAll", [](void*) { c_BuffTrajPointStream_DestroyAll(); }}),
    [](const ::testing::TestParamInfo<StreamRelease>& info) { return std::string(info.param.name); });

TEST_F(MotControllerWithBufferTest, DestroyingTheControllerMidProfileJoinsItsThreadAndWithdrawsItsFrames) {
    EnableRobot();
    void* handle = CreateSmoothMoveStream(200, 20, 4000);
    ASSERT_EQ(controller_->StartMotionProfile(ShareStream(handle), 5, 6), 0);
    ASSERT_TRUE(WaitUntil([&] { return controller_->GetMotionProfileState() == MotionProfileState::kRunning; }));
    const uint32_t pointId = Id(motion::kPointFrameApi);
    const uint32_t mainId = Id(kMainControlApi);
    ASSERT_TRUE(StoredControlFrame(pointId).has_value());

    controller_.reset();
    EXPECT_FALSE(StoredControlFrame(pointId).has_value());
    EXPECT_FALSE(StoredControlFrame(mainId).has_value());
    // The stream is still the application's, whole.
    EXPECT_EQ(ShareStream(handle)->Size(), 200u);
}

}  // namespace
}  // namespace zorv::aldrith::testing_support::mot_controller_with_buffer_threads_test
