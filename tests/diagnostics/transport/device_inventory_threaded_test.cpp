// The backend thread's inventory tick beside the look-ups of device operations on another thread.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "diagnostics/backend/device_list.h"
#include "diagnostics/diag_bus_peer.h"
#include "platform/worker.h"
#include "support/sim_test_util.h"

namespace zorv::aldrith::diagnostics {
namespace {

using testing_support::DiagBusPeer;
using testing_support::Payload;
using testing_support::WaitUntil;

TEST(DeviceInventoryThreads, TickBesideLookUps) {
    DiagBusPeer peer;
    DeviceList list;
    std::atomic<int> ticks{0};
    // Declared after list and ticks and so destroyed before them; its loop refers to both.
    platform::Worker backend;
    backend.Start([&] {
        while (!backend.WaitForStop(std::chrono::microseconds(300))) {
            list.Tick();
            ++ticks;
        }
    });
    // The pointer is null until the bus has an inventory, hence the check before its state is
    // read.
    ASSERT_TRUE(WaitUntil([&] {
        DeviceInventory* inventory = list.FindInventory("");
        return inventory != nullptr && inventory->CurrentState() == DeviceInventory::kStateReady;
    }));

    uint32_t out = 0;
    int found = 0;
    for (uint32_t i = 0; i < 400; ++i) {
        // Passes divisible by 8 make i % 16 either 0 or 8, so the reports come from two IDs,
        // 0x0A04F9C0 and 0x0A04F9C8.
        if (i % 8 == 0) peer.Inject(0x0A04F9C0 | (i % 16), Payload{0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(i % 5)});
        found += list.LookupReal("", 0x0A04FC00 | (i % 5), &out);
        found += list.CountReal("", 0x0A04F400 | (i % 5));
        found += list.MapDynamic("", 0x0A04F800 | (i % 16), &out) ? 1 : 0;
        list.RequestPoll("", i % 3 == 0);
        list.RequestRepoll("", false);
        // At multiples of 50, i % 5 is 0, so these calls name 0x0A04FC00 and 0x0A04FC01, the two
        // numbers the wait after the loop accepts.
        if (i % 50 == 0) list.Rekey("", 0x0A04FC00 | (i % 5), 0x0A04F800 | (i % 16), 0x0A04FC00 | ((i + 1) % 5));
        if (i % 40 == 0) list.ClearReady("");
        list.WaitReady("", 0);
        EXPECT_EQ(list.InventoryBuses().size(), 1u);
    }
    EXPECT_TRUE(WaitUntil([&] { return list.CountReal("", 0x0A04FC00) > 0 || list.CountReal("", 0x0A04FC01) > 0; }));
    // The backend is stopped before ticks is read, and a loop that does not end within the second
    // fails here.
    EXPECT_EQ(backend.Stop(std::chrono::seconds(1)), platform::StopOutcome::kClean);
    EXPECT_GT(ticks.load(), 0);
    EXPECT_GT(found, 0);
}

}  // namespace
}  // namespace zorv::aldrith::diagnostics
