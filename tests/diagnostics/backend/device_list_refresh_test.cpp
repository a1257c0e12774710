// The refresh against simulated devices: which devices each call re-reads, what a listed device
// shows, and how devices that stop answering or share an ID are shown.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/backend/diag_error_code.h"
#include "sim_backend.h"

namespace zorv::aldrith::diagnostics {
namespace {

using testing_support::CountOps;
using testing_support::HooksOf;
using testing_support::RealKey;
using testing_support::RequestId;
using testing_support::SimBackend;
using platform::DeviceType;

TEST(DeviceRefresh, TenDevicesAreReadFourAtATimeRoundRobin) {
    SimBackend backend;
    std::vector<uint32_t> keys;
    for (int n = 1; n <= 10; ++n) {
        backend.Create(DeviceType::MorvoQRK, n);
        keys.push_back(RealKey(DeviceType::MorvoQRK, n));
    }
    ASSERT_TRUE(backend.AwaitInventory(keys));
    backend.List().SetSeparationTimePace(0);
    sim::TestHooks& hooks = HooksOf(DeviceType::MorvoQRK);

    // Which devices a refresh opened: the device-information request (op 0xB0) goes to each.
    const auto opened = [&] {
        std::vector<int> devices;
        for (int n = 1; n <= 10; ++n) {
            if (CountOps(hooks, RequestId(DeviceType::MorvoQRK, n), 0xB0) > 0) devices.push_back(n);
        }
        hooks.ClearEvents();
        return devices;
    };
    hooks.ClearEvents();
    // Records not yet read carry no model when the call ends, so they are dropped until their turn
    // (discovery brings them back on every call): the counts grow as the turns come.
    struct Call {
        std::vector<int> opened;
        int records;
    };
    const Call calls[] = {{{1, 2, 3, 4}, 4}, {{5, 6, 7, 8}, 8}, {{9, 10}, 10}, {{1, 2, 3, 4}, 10}};
    for (const Call& call : calls) {
        EXPECT_EQ(backend.Refresh(), call.records);
        EXPECT_EQ(opened(), call.opened);
    }
    EXPECT_EQ(backend.Entries().size(), 10u);
}

TEST(DeviceRefresh, ASimulatedDeviceIsListedWithItsIdentity) {
    SimBackend backend;
    backend.Create(DeviceType::MorvoQRK, 3);
    backend.Create(DeviceType::PellanTVK, 4);
    const uint32_t qrk = RealKey(DeviceType::MorvoQRK, 3);
    const uint32_t pellan = RealKey(DeviceType::PellanTVK, 4);
    ASSERT_TRUE(backend.AwaitInventory({qrk, pellan}));
    ASSERT_TRUE(backend.RefreshUntilListed(qrk));
    ASSERT_TRUE(backend.RefreshUntilListed(pellan));

    const DeviceEntry e = backend.Entry(qrk);
    EXPECT_EQ(EntryText(e.name), "Morvo QRK (Device ID 3)");
    EXPECT_EQ(EntryText(e.model), "Morvo QRK");
    EXPECT_EQ(EntryText(e.firmwareVersion), "22.0");
    EXPECT_EQ(EntryText(e.hardwareRev), "1.0");
    EXPECT_EQ(EntryText(e.bootloaderRev), "3.1");
    EXPECT_EQ(EntryText(e.manufactureDate), "Aug 19, 2022");
    EXPECT_EQ(EntryText(e.serialNumber), "000000000000000000000000005A0203");
    EXPECT_EQ(EntryText(e.vendor), "Zorvane Dynamics");
    EXPECT_EQ(EntryText(e.softwareStatus), "Simulated Device.");
    EXPECT_EQ(EntryText(e.busName), "");
    EXPECT_EQ(e.SupportsConfigs, 1);
    EXPECT_EQ(e.UsesConfigSchema, 0);
    EXPECT_EQ(e.versionFormat, 2u);
    EXPECT_EQ(e.tpBaseId, 0x0204F803u);  // reached through its slot
    EXPECT_EQ(e.linkFlags, kLinkBits);
    EXPECT_TRUE((e.replyFlags & kFlagConfigData) != 0);  // the refresh read its config image

    EXPECT_EQ(EntryText(backend.Entry(pellan).vendor), "Quellon Works");  // device type 1
    EXPECT_EQ(EntryText(backend.Entry(pellan).name), "Pellan TVK (Device ID 4)");
    EXPECT_EQ(backend.List().TaskState(), DeviceList::kTaskIdle);
}

TEST(DeviceRefresh, ADeviceThatStopsAnsweringTurnsStaleAndLeavesTheList) {
    SimBackend backend;
    backend.Create(DeviceType::MorvoQRK, 2);
    const uint32_t key = RealKey(DeviceType::MorvoQRK, 2);
    ASSERT_TRUE(backend.AwaitInventory({key}));
    ASSERT_TRUE(backend.RefreshUntilListed(key));

    backend.Input(DeviceType::MorvoQRK, 2, "IgnoreDiagOp", 255);
    EXPECT_EQ(backend.Refresh(), 1);  // the record stays, marked
    EXPECT_EQ(EntryText(backend.Entry(key).firmwareVersion), "22.0 (Device is not responding, this is stale)");
    EXPECT_FALSE(backend.Listed(key));
    EXPECT_EQ(backend.List().TaskState(), DeviceList::kTaskIdle);

    // Answering again brings it back.
    backend.Input(DeviceType::MorvoQRK, 2, "IgnoreDiagOp", 0);
    EXPECT_TRUE(backend.RefreshUntilListed(key));
}

TEST(DeviceRefresh, TwoDevicesWithOneIdAreShownAsDuplicates) {
    SimBackend backend;
    backend.Create(DeviceType::MorvoQRK, 3);
    backend.Create(DeviceType::MorvoQRK, 4);
    const uint32_t three = RealKey(DeviceType::MorvoQRK, 3);
    const uint32_t four = RealKey(DeviceType::MorvoQRK, 4);
    ASSERT_TRUE(backend.AwaitInventory({three, four}));
    ASSERT_TRUE(backend.RefreshUntilListed(four));

    // Device 4 takes ID 3: now two slots claim it.
    DeviceEntry entry = backend.Entry(four);
    ASSERT_EQ(backend.List().SetDeviceId(entry, 3), ZORV_DI_OKAY);
    EXPECT_EQ(backend.Value(DeviceType::MorvoQRK, 4, "DeviceId"), 3);
    ASSERT_TRUE(backend.AwaitInventory({three}, 2));
    bool shown = false;
    for (int i = 0; i < 4 && !shown; ++i) {
        backend.Refresh();
        shown = EntryText(backend.Entry(three).softwareStatus) ==
                "There are 2 devices with this Device ID. Simulated Device.";
    }
    EXPECT_TRUE(shown) << EntryText(backend.Entry(three).softwareStatus);
}

}  // namespace
}  // namespace zorv::aldrith::diagnostics
