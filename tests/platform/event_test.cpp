#include "platform/event.h"

#include <gtest/gtest.h>

#include <thread>

using zorv::aldrith::platform::Event;

TEST(Event, SetEventReturnsAtOnceUntilReset) {
    Event event(true);
    EXPECT_TRUE(event.WaitMs(60'000, 0));  // would hang the test if it waited
    event.Reset();
    EXPECT_FALSE(event.WaitMs(1, 0));
    event.Set();
    EXPECT_TRUE(event.WaitMs(60'000, 0));
}

TEST(Event, SetFromAnotherThreadWakesTheWaiter) {
    Event event;
    std::thread setter([&] { event.Set(); });
    // The wait ends either because Set came before it or because Set woke it; a long deadline
    // never expires here.
    bool seen = false;
    while (!seen) seen = event.WaitMs(60'000, 0);
    setter.join();
    EXPECT_TRUE(seen);
}
