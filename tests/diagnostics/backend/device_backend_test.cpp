// The backend facade: its singleton and 20 ms inventory thread, device commands through it against a
// simulated device, the progress table, and the unlocked calls beside running refreshes.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "diagnostics/backend/device_backend.h"
#include "diagnostics/backend/diag_error_code.h"
#include "sim_backend.h"
#include "support/transport_lockstep.h"

namespace zorv::aldrith::diagnostics::device_backend_test {
namespace {

using testing_support::RealKey;
using testing_support::WaitUntil;
using platform::DeviceType;

constexpr int kN = 6;
// The inventory and the listed entries are both searched by this key, so it has to be built from
// the same type and number that SetUp passes to SimCreate.
const uint32_t kKey = RealKey(DeviceType::MorvoQRK, kN);

// A simulated device, known to the backend's inventory (ticked by the backend's own thread) and
// listed by its refreshes.
class FacadeTest : public testing::Test {
protected:
    // Before the device: its replies arrive within the transport's waits however threads are scheduled.
    testing_support::TransportLockstep lockstep_;

    // The steps build on one another: the device must exist before its hooks record and before the
    // inventory can find it, and the inventory must hold it before a refresh can list it. The
    // tests can then take Entry() as a real device.
    void SetUp() override {
        testing_support::KeepDiagnosticsServerQuiet();
        ASSERT_EQ(platform::SimCreate(DeviceType::MorvoQRK, kN), 0);
        testing_support::HooksOf(DeviceType::MorvoQRK).StartRecording();
        DeviceList& list = DeviceBackend::GetInstance()->Devices();
        // The inventory is filled by the backend's own thread, so the test polls for it and does
        // not expect it right after SimCreate.
        ASSERT_TRUE(WaitUntil([&] { return list.CountReal("", kKey) == 1; }, std::chrono::seconds(20)));
        // Each poll runs a whole refresh on this thread, because a single refresh is not relied on
        // to list the device.
        ASSERT_TRUE(WaitUntil([&] {
            DeviceBackend::GetInstance()->RefreshDevices(notStopping_);
            return Listed(kKey);
        }, std::chrono::seconds(30)));
    }

    static std::vector<DeviceEntry> Devices() {
        std::vector<DeviceEntry> entries(64);
        // The vector is sized to the 64 entries that GetDevices may fill, then cut to the number
        // it returns, so callers see no blank entries.
        entries.resize(static_cast<size_t>(DeviceBackend::GetInstance()->GetDevices(entries.data(), 64)));
        return entries;
    }
    static bool Listed(uint32_t key) {
        for (const DeviceEntry& e : Devices()) {
            if (e.keyId == key) return true;
        }
        return false;
    }
    // Returns a copy, so a command that rewrites the entry, as SetName and SetId do, changes the
    // caller's copy alone. An unlisted device gives a default entry and no failure.
    static DeviceEntry Entry() {
        for (const DeviceEntry& e : Devices()) {
            if (e.keyId == kKey) return e;
        }
        return DeviceEntry{};
    }

    platform::Worker notStopping_;  // never started: the server's stop event, clear
};

// One entry is carried through all the commands. SetId comes late because it gives the entry a new
// key, and the self-test after it reaches the device under that key.
TEST_F(FacadeTest, CommandsReachTheDevice) {
    DeviceEntry device = Entry();
    // The expected 1 is Blink's own acknowledgement; the other commands here report success as
    // ZORV_DI_OKAY.
    EXPECT_EQ(DeviceBackend::GetInstance()->Blink(&device, 1), 1);
    double blinks = 0;
    ASSERT_EQ(platform::SimGetPhysicsValue(DeviceType::MorvoQRK, kN, "BlinkCount", blinks), 0);
    EXPECT_EQ(blinks, 1);
    EXPECT_EQ(DeviceBackend::GetInstance()->FactoryDefault(&device), ZORV_DI_OKAY);
    EXPECT_EQ(DeviceBackend::GetInstance()->SetName(&device, "Left drive"), ZORV_DI_OKAY);
    EXPECT_EQ(EntryText(device.name), "Left drive");
    EXPECT_EQ(DeviceBackend::GetInstance()->EnterCalibration(&device, 0), ZORV_DI_FeatureNotSupported);

    config2::DeviceConfigImage image;
    ASSERT_EQ(DeviceBackend::GetInstance()->GetConfigs(&device, &image), ZORV_DI_OKAY);
    config2::DeviceConfigImage readBack;
    // The image just read is written back unchanged, so the device's settings stay as they were
    // and the lengths can be compared.
    EXPECT_EQ(DeviceBackend::GetInstance()->SetConfigs(&device, &image, &readBack), ZORV_DI_OKAY);
    EXPECT_EQ(readBack.length, image.length);

    EXPECT_EQ(DeviceBackend::GetInstance()->SetId(&device, 63), ZORV_DI_NodeIsInvalid);
    EXPECT_EQ(DeviceBackend::GetInstance()->SetId(&device, 9), ZORV_DI_OKAY);
    EXPECT_EQ(device.keyId, RealKey(DeviceType::MorvoQRK, 9));

    // The self-test report, cut to the buffer given.
    char text[64] = {};
    EXPECT_EQ(DeviceBackend::GetInstance()->SelfTest(&device, text, sizeof text), ZORV_DI_OKAY);
    // The report is longer than the buffer, so it fills 63 characters and leaves the last byte for
    // the terminator.
    EXPECT_EQ(std::string(text).size(), sizeof text - 1);
    EXPECT_EQ(std::string(text).rfind("This device is on the default or non-Busquill CAN Bus\n", 0), 0u) << text;

    EXPECT_EQ(DeviceBackend::GetInstance()->Blink(nullptr, 1), ZORV_DI_InvalidDeviceSpec);
    EXPECT_EQ(DeviceBackend::GetInstance()->GetConfigs(nullptr, &image), ZORV_DI_InvalidDeviceSpec);
}

TEST_F(FacadeTest, StopEndsOnlyTheTickAndIsHarmlessTwice) {
    DeviceBackend* backend = DeviceBackend::GetInstance();
    EXPECT_TRUE(backend->ThreadRunning());
    EXPECT_EQ(DeviceBackend::Stop(), 0);
    EXPECT_FALSE(backend->ThreadRunning());
    EXPECT_EQ(DeviceBackend::Stop(), 0);
    // The facade still works without its thread.
    EXPECT_TRUE(Listed(kKey));
    DeviceEntry device = Entry();
    EXPECT_EQ(DeviceBackend::GetInstance()->FactoryDefault(&device), ZORV_DI_OKAY);
    // Stop ends the thread but does not replace the singleton, so pointers obtained before it stay
    // usable.
    EXPECT_EQ(DeviceBackend::GetInstance(), backend);
}

TEST_F(FacadeTest, ARefreshStopsWhenTheServerDoes) {
    platform::Worker stopping;
    stopping.RequestStop();
    // SetUp's refreshes have already sent requests to the device. They are dropped here so that
    // the count of 0xB0 below covers the stopped refresh alone.
    testing_support::HooksOf(DeviceType::MorvoQRK).ClearEvents();
    EXPECT_EQ(DeviceBackend::GetInstance()->RefreshDevices(stopping), 1);  // the record count, nothing read
    EXPECT_EQ(testing_support::CountOps(testing_support::HooksOf(DeviceType::MorvoQRK),
                                        testing_support::RequestId(DeviceType::MorvoQRK, kN), 0xB0),
              0);
    // A refresh that is cut short must still hand the task state back as idle.
    EXPECT_EQ(DeviceBackend::GetInstance()->Devices().TaskState(), DeviceList::kTaskIdle);
}

// Three threads overlap: a reader that makes the unlocked calls in a loop, a server that refreshes
// three times, and this thread sending name commands.
TEST_F(FacadeTest, UnlockedCallsRunBesideRefreshesAndCommands) {
    DeviceEntry device = Entry();
    config2::DeviceConfigImage first;  // the configs are read once before the reader starts
    ASSERT_TRUE(WaitUntil([&] {
        if (DeviceBackend::GetInstance()->GetConfigs(&device, &first) == ZORV_DI_OKAY) return true;
        DeviceBackend::GetInstance()->RefreshDevices(notStopping_);
        return false;
    }, std::chrono::seconds(30)));
    std::atomic<bool> done{false};
    std::atomic<int> copies{0};
    std::thread reader([&] {
        config2::DeviceConfigImage image;
        while (!done) {
            const int result = DeviceBackend::GetInstance()->GetConfigs(&device, &image);
            // Once read, the image stays served while refreshes re-read it.
            EXPECT_EQ(result, ZORV_DI_OKAY);
            if (result == ZORV_DI_OKAY) {
                EXPECT_EQ(image.length, 356u);
                ++copies;
            }
            // Preset to the opposite of the expected values, so the checks below fail if the call
            // leaves either one unwritten.
            uint32_t percent = 1;
            bool inProgress = true;
            DeviceBackend::GetInstance()->GetUpgradeProgress(percent, inProgress);
            EXPECT_EQ(percent, 0u);
            EXPECT_FALSE(inProgress);
        }
    });
    std::thread server([&] {
        for (int i = 0; i < 3; ++i) {
            DeviceBackend::GetInstance()->RefreshDevices(notStopping_);
            Devices();
        }
    });
    // SetName writes the new name into the entry it is given. The commands therefore work on a
    // copy of their own, because the reader thread keeps using device at the same time.
    DeviceEntry commanded = device;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(DeviceBackend::GetInstance()->SetName(&commanded, "Arm"), ZORV_DI_OKAY);
    server.join();
    // Set after the commands are finished and the server has been joined, so the reader keeps
    // calling through all the refreshes and commands. It is atomic because two threads use it.
    done = true;
    reader.join();
    // Without this check the test could pass although the reader had not obtained a single image.
    EXPECT_GT(copies.load(), 0);
}

TEST(FacadeProgress, NothingInProgressBeforeAnyUpgrade) {
    testing_support::KeepDiagnosticsServerQuiet();
    uint32_t percent = 7;
    bool inProgress = true;
    DeviceBackend::GetInstance()->GetUpgradeProgress(percent, inProgress);
    EXPECT_EQ(percent, 0u);
    EXPECT_FALSE(inProgress);
}

}  // namespace
}  // namespace zorv::aldrith::diagnostics::device_backend_test
