// A progress query polled from another thread while the device list runs a field upgrade: it never
// waits for the upgrade, and what it sees is a consistent pair of state and percent.

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "diagnostics/backend/device_list.h"
#include "diagnostics/diag_bus_peer.h"
#include "firmware_file_builder.h"
#include "scripted_bootloader.h"
#include "support/sim_test_util.h"
#include "support/wait_until.h"

namespace zorv::aldrith::diagnostics {
namespace {

using testing_support::FirmwareFileBytes;

TEST(FieldUpgradeProgress, PolledFromAnotherThreadShowsOnlyRisingUpgradeSteps) {
    testing_support::InstallManualClock();
    testing_support::DiagBusPeer peer;
    DeviceList list;
    testing_support::ScriptedBootloader device(peer, 0x0204FC05, 0x0204FC45);
    DeviceRecord& record = *list.FindOrCreateRecord("", 0x0204FC05, 0x0204FC05);
    record.productCode = 9;
    DeviceEntry entry = record.entry;
    const std::vector<uint8_t> file = FirmwareFileBytes({.sectors = 8});

    std::atomic<bool> done{false};
    std::atomic<bool> sawProgress{false};
    std::vector<uint32_t> seen;
    // The upgrade holds at its first transport pause until the poller has seen it in progress, so a
    // poller that gets no core before the upgrade ends (a loaded machine) cannot leave nothing seen.
    device.onPause = [&] { ASSERT_TRUE(testing_support::WaitUntil([&] { return sawProgress.load(); })); };
    bool wentBack = false;
    std::thread poller([&] {
        uint32_t last = 0;
        while (!done.load()) {
            uint32_t percent = 0;
            bool inProgress = false;
            list.GetUpgradeProgress(percent, inProgress);
            if (!inProgress) continue;
            if (percent < last) wentBack = true;
            if (seen.empty() || seen.back() != percent) seen.push_back(percent);
            sawProgress.store(true);
            last = percent;
            std::this_thread::yield();
        }
    });
    const int result = list.FieldUpgrade(entry, file.data(), static_cast<uint32_t>(file.size()));
    done.store(true);
    poller.join();

    EXPECT_EQ(result, 0);
    EXPECT_FALSE(wentBack);
    const std::set<uint32_t> steps = {0, 2, 3, 4, 6, 8, 10, 93, 96, 97, 99};
    for (const uint32_t percent : seen) {
        EXPECT_TRUE(steps.count(percent) == 1 || (percent >= 11 && percent <= 89)) << percent;
    }
    EXPECT_FALSE(seen.empty());
}

}  // namespace
}  // namespace zorv::aldrith::diagnostics
