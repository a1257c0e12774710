#pragma once

// A device list against simulated devices on the simulated bus, ticked every 20 ms from a worker as
// the backend thread does, so its bus inventory hands out, polls and maps as in the product. The
// devices answer the diagnostic side themselves; the library's recorder shows what was sent.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "diagnostics/backend/device_list.h"
#include "diagnostics/backend/reply_flags.h"
#include "platform/sim/sim_platform.h"
#include "platform/worker.h"
#include "protocol/arbitration_id.h"
#include "protocol/device_families.h"
#include "protocol/diag_transport.h"
#include "support/sim_bus_fixture.h"
#include "support/sim_test_util.h"

namespace zorv::aldrith::testing_support {

using diagnostics::DeviceEntry;
using diagnostics::DeviceList;
using platform::DeviceType;

// Device type and manufacturer bits of each simulated kind's diagnostic IDs: its family's base in the
// families table (a kind behind a motor controller keeps its own family's).
inline uint32_t FamilyBits(DeviceType type) {
    return protocol::FindFamilyBySimKind(static_cast<int>(type))->FamilyBase();
}

// The key of a device's record: its real ID (API class 0x3F) for device ID d.
inline uint32_t RealKey(DeviceType type, uint32_t d) {
    return protocol::arbid::MakeId(FamilyBits(type), protocol::diag::kRealClassPart, d);
}
// Where the device with number n hears transport requests.
inline uint32_t RequestId(DeviceType type, uint32_t n) {
    return protocol::diag::DiagId(FamilyBits(type), protocol::diag::kTpRequestPart, n);
}

class SimBackend {
public:
    static constexpr const char* kBus = "";

    SimBackend() : list_(std::make_unique<DeviceList>()) {
        KeepDiagnosticsServerQuiet();  // its backend would share the process's diagnostic rings
        worker_.Start([this] {
            while (!worker_.WaitForStop(std::chrono::milliseconds(20))) list_->Tick();
        });
    }
    ~SimBackend() { worker_.Stop(std::chrono::seconds(1)); }
    SimBackend(const SimBackend&) = delete;
    SimBackend& operator=(const SimBackend&) = delete;

    DeviceList& List() { return *list_; }

    // Creates device n of `type` and starts recording what its library is shown.
    void Create(DeviceType type, int n) {
        ASSERT_EQ(platform::SimCreate(type, n), 0);
        HooksOf(type).StartRecording();
    }
    void Input(DeviceType type, int n, const std::string& name, double value) {
        ASSERT_EQ(platform::SimSetPhysicsInput(type, n, name, value), 0) << name;
    }
    double Value(DeviceType type, int n, const std::string& name) {
        double value = -1;
        EXPECT_EQ(platform::SimGetPhysicsValue(type, n, name, value), 0) << name;
        return value;
    }

    // Waits until the bus's inventory is ready and maps each of `keys` to exactly `claims` slots.
    bool AwaitInventory(const std::vector<uint32_t>& keys, int claims = 1) {
        return WaitUntil(
            [&] {
                diagnostics::DeviceInventory* inventory = list_->FindInventory(kBus);
                if (inventory == nullptr || inventory->CurrentState() != diagnostics::DeviceInventory::kStateReady) {
                    return false;
                }
                for (uint32_t key : keys) {
                    if (list_->CountReal(kBus, key) != claims) return false;
                }
                return true;
            },
            std::chrono::seconds(20));
    }

    int Refresh() { return list_->RefreshAll(nullptr); }
    // Refreshes until the device of `key` is listed (at most `calls` refreshes).
    bool RefreshUntilListed(uint32_t key, int calls = 6) {
        for (int i = 0; i < calls; ++i) {
            Refresh();
            if (Listed(key)) return true;
        }
        return false;
    }

    std::vector<DeviceEntry> Entries() {
        std::vector<DeviceEntry> entries(64);
        entries.resize(list_->CopyDeviceEntries(entries.data(), static_cast<uint32_t>(entries.size())));
        return entries;
    }
    bool Listed(uint32_t key) {
        for (const DeviceEntry& e : Entries()) {
            if (e.keyId == key) return true;
        }
        return false;
    }
    // The record's entry as it stands (listed or not); a zero entry when there is none.
    DeviceEntry Entry(uint32_t key) {
        DeviceEntry entry{};
        list_->CopyEntry(kBus, key, entry);
        return entry;
    }

private:
    std::unique_ptr<DeviceList> list_;
    platform::Worker worker_;  // last: its body uses the list
};

// The transport requests (whole messages of single frames, or first frames) a library was shown on
// one request ID, as {first byte of the payload...}: single frames give their payload, first frames
// their first six bytes.
inline std::vector<std::vector<uint8_t>> RequestsTo(sim::TestHooks& hooks, uint32_t requestId) {
    std::vector<std::vector<uint8_t>> out;
    for (const Payload& frame : FramesSentTo(hooks, requestId)) {
        const uint8_t type = frame[0] >> 4;
        if (type == 0) {
            out.emplace_back(frame.begin() + 1, frame.begin() + 1 + std::min<int>(frame[0] & 0x0F, 7));
        } else if (type == 1) {
            out.emplace_back(frame.begin() + 2, frame.end());
        }
    }
    return out;
}

// How many requests to one ID began with `op`.
inline int CountOps(sim::TestHooks& hooks, uint32_t requestId, uint8_t op) {
    int count = 0;
    for (const auto& request : RequestsTo(hooks, requestId)) {
        if (!request.empty() && request[0] == op) ++count;
    }
    return count;
}

}  // namespace zorv::aldrith::testing_support
