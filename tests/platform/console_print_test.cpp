/*
 * Checks the console output format, and a bounded string copy that returns the number of bytes
 * written, the terminating NUL included.
 */
#include "platform/console_print.h"

#include <gtest/gtest.h>

#include <cstring>

using zorv::aldrith::platform::ConsolePrint;
using zorv::aldrith::platform::CopyStringToCharBuffer;

TEST(ConsolePrint, WritesDetailsThenTabbedLocation) {
    testing::internal::CaptureStdout();
    ConsolePrint(true, -3, false, "ZRV: something", "Motor 3 GetThing", "trace is not printed");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ZRV: something\n\tMotor 3 GetThing\n");
}

TEST(CopyStringToCharBuffer, CutsToCapacityAndCountsTheNul) {
    char buffer[8];
    // The filler shows exactly how far each copy wrote.
    std::memset(buffer, 'x', sizeof buffer);
    // Capacity 4 leaves room for three characters and the NUL, so buffer[4] must keep its filler.
    EXPECT_EQ(CopyStringToCharBuffer(buffer, 4, "hello"), 4u);
    EXPECT_STREQ(buffer, "hel");
    EXPECT_EQ(buffer[4], 'x');

    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(CopyStringToCharBuffer(buffer, 1, "hello"), 1u);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], 'x');

    std::memset(buffer, 'x', sizeof buffer);
    // With no room even for a NUL, nothing is written and the count is 0.
    EXPECT_EQ(CopyStringToCharBuffer(buffer, 0, "hello"), 0u);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(CopyStringToCharBuffer(nullptr, 8, "hello"), 0u);

    EXPECT_EQ(CopyStringToCharBuffer(buffer, 8, "hi"), 3u);
    EXPECT_STREQ(buffer, "hi");
}
