#include "platform/sim/imu_id_rewrite.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace rewrite = zorv::aldrith::platform::imu_rewrite;

namespace {

// API class c of device number n under the given upper half.
constexpr uint32_t Id(uint32_t upper, uint32_t apiClass, uint32_t n) { return (upper << 16) | (apiClass << 10) | n; }

}  // namespace

TEST(ImuIdRewrite, OnlyListedApiClassesOfMarkedDevicesMoveBetweenFamilies) {
    struct Case {
        uint32_t apiClass;
        bool rewritten;
    };
    const Case cases[] = {{0, false}, {2, false}, {3, true},  {4, false},  {7, true},  {8, true},
                          {9, false}, {10, true}, {11, true}, {12, false}, {63, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.apiClass);
        const uint32_t robot = Id(0x0204, c.apiClass, 5);
        const uint32_t device = Id(0x1504, c.apiClass, 5);
        EXPECT_EQ(rewrite::RobotToDevice(robot, true), c.rewritten ? device : robot);
        EXPECT_EQ(rewrite::DeviceToRobot(device, true), c.rewritten ? robot : device);
        // Devices that are not reached through a controller keep their IDs.
        EXPECT_EQ(rewrite::RobotToDevice(robot, false), robot);
        EXPECT_EQ(rewrite::DeviceToRobot(device, false), device);
    }
}

TEST(ImuIdRewrite, EachDirectionTouchesOnlyItsSourceFamily) {
    EXPECT_EQ(rewrite::RobotToDevice(Id(0x1504, 7, 5), true), Id(0x1504, 7, 5));
    EXPECT_EQ(rewrite::DeviceToRobot(Id(0x0204, 7, 5), true), Id(0x0204, 7, 5));
    EXPECT_EQ(rewrite::RobotToDevice(Id(0x0104, 7, 5), true), Id(0x0104, 7, 5));
    // The low half, API part and device number included, is carried over unchanged.
    EXPECT_EQ(rewrite::RobotToDevice(0x0204'1C3Fu, true), 0x1504'1C3Fu);
}
