// Arguments refused at the C boundary before anything is stored or sent.

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "capi/argument_checks.h"
#include "capi/buff_traj_point_stream.h"
#include "zorv_aldrith/buff_traj_point_stream.h"
#include "zorv_aldrith/diagnostics.h"
#include "zorv_aldrith/mot_controller.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// NaN compares false with everything, so a plain lower and upper bound test written as a rejection
// would let it pass; it needs its own case.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Cases sit on both edges and far outside them. Keeping the low byte would turn 256 into 0 and
// 1000 into 232, where the clamp gives 255 for both.
TEST(StatusFramePeriod, ClampsTo0Through255InsteadOfKeepingTheLowByte) {
    struct Case {
        int32_t in;
        uint8_t out;
    };
    for (const Case c : {Case{-5, 0}, Case{0, 0}, Case{1, 1}, Case{255, 255}, Case{256, 255}, Case{1000, 255},
                         Case{INT32_MIN, 0}, Case{INT32_MAX, 255}}) {
        EXPECT_EQ(zorv::aldrith::capi::ClampStatusFramePeriodMs(c.in), c.out) << c.in;
    }
}

TEST(TrajectoryPoints, NonFiniteValuesAreRefusedAndNotStored) {
    c_Aldrith_Diagnostics_Create1(0);  // never the real port
    c_Aldrith_Diagnostics_SetSecondsToStart(3600);
    void* stream = c_BuffTrajPointStream_Create1();
    // A second view of the stream, used to read its size directly and so confirm that a refused
    // write left nothing behind.
    std::shared_ptr<zorv::aldrith::motion::BuffTrajPointStream_LowLevel> shared;
    ASSERT_EQ(zorv::aldrith::capi::ShareTrajectoryPointStream(stream, &shared), 0);
    void* mc = c_MotController_Create2(5, "Morvo QRK", "");
    // The bad value moves to a different argument in each call: the position, the last auxiliary
    // value, the velocity and the last argument of the shorter push. A check that covers only the
    // first number would fail here.
    for (const double bad : {kInf, -kInf, kNaN}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(c_BuffTrajPointStream_Write(stream, 0, 0, false, false, 10, false, bad, 0, 0, 0, 0, 0), -2);
        EXPECT_EQ(c_BuffTrajPointStream_Write(stream, 0, 0, false, false, 10, true, 0, 0, 0, 0, 0, bad), -2);
        EXPECT_EQ(c_MotController_PushMotionProfileTrajectory_3(mc, 0, 0, false, false, 10, false, 0, bad, 0, 0, 0, 0),
                  -2);
        EXPECT_EQ(c_MotController_PushMotionProfileTrajectory_2(mc, 0, 0, false, false, 10, 0, 0, bad), -2);
    }
    EXPECT_EQ(shared->Size(), 0u);
    // Starts at -1 so that a count of 0 below must have been written by the call.
    int32_t count = -1;
    EXPECT_EQ(c_MotController_GetMotionProfileTopLevelBufferCount(mc, &count), 0);
    EXPECT_EQ(count, 0) << "nothing was queued";

    // Finite points still go in.
    EXPECT_EQ(c_BuffTrajPointStream_Write(stream, 0, 0, false, false, 10, false, 1, 2, 0, 0, 0, 0), 0);
    // The same calls with finite numbers succeed, which shows that the refusals above came from
    // the bad value and not from the other arguments.
    EXPECT_EQ(c_MotController_PushMotionProfileTrajectory_3(mc, 0, 0, false, false, 10, false, 1, 2, 0, 0, 0, 0), 0);
    EXPECT_EQ(shared->Size(), 1u);
    EXPECT_EQ(c_MotController_GetMotionProfileTopLevelBufferCount(mc, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(c_MotController_Destroy(mc), 0);
    EXPECT_EQ(c_BuffTrajPointStream_Destroy(stream), 0);
}

}  // namespace
