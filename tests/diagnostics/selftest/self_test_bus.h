#pragma once

// The far side of the self-test's status listening: a bus on which only the test's injected frames
// travel, and a poll wait that, instead of sleeping, lets the frames scheduled for that round
// arrive. Every poll wait is recorded, so a test sees how many rounds a collection took.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "diagnostics/backend/records/device_record.h"
#include "diagnostics/diag_bus_peer.h"
#include "diagnostics/transport/diag_can_rings.h"
#include "diagnostics/transport/transport_sleep.h"

namespace zorv::aldrith::testing_support {

struct BusFrame {
    uint32_t arbId;
    Payload data;
};

class SelfTestBus {
public:
    SelfTestBus() {
        current_ = this;
        diagnostics::SetTransportSleepForTesting(&OnPollWait);
        // Empty rings and no stream, whatever ran before in this process.
        rings_.OpenStream("", diagnostics::kStreamTransport, 0);
        rings_.CloseStream();
    }
    ~SelfTestBus() {
        rings_.CloseStream();
        diagnostics::SetTransportSleepForTesting(nullptr);
        current_ = nullptr;
    }
    SelfTestBus(const SelfTestBus&) = delete;
    SelfTestBus& operator=(const SelfTestBus&) = delete;

    // The frames that arrive during poll wait `round` (0 = the first).
    void Schedule(size_t round, std::vector<BusFrame> frames) {
        if (rounds_.size() <= round) rounds_.resize(round + 1);
        for (BusFrame& f : frames) rounds_[round].push_back(f);
    }
    const std::vector<std::chrono::nanoseconds>& PollWaits() const { return waits_; }
    diagnostics::DiagCanRings& Rings() { return rings_; }
    DiagBusPeer& Peer() { return peer_; }

private:
    static void OnPollWait(std::chrono::nanoseconds wait) { current_->PollWait(wait); }
    void PollWait(std::chrono::nanoseconds wait) {
        const size_t round = waits_.size();
        waits_.push_back(wait);
        if (round >= rounds_.size() || rounds_[round].empty()) return;
        for (const BusFrame& f : rounds_[round]) peer_.Inject(f.arbId, f.data);
        peer_.Flush();
    }

    static inline SelfTestBus* current_ = nullptr;
    DiagBusPeer peer_;
    diagnostics::DiagCanRings& rings_ = diagnostics::DiagCanRings::Instance();
    std::vector<std::vector<BusFrame>> rounds_;
    std::vector<std::chrono::nanoseconds> waits_;
};

// A record as the device list holds it once the device answered its information request.
inline diagnostics::DeviceRecord SelfTestRecord(uint32_t keyId, const std::string& model,
                                                const std::string& productName = "", int major = 22,
                                                int minor = 0) {
    diagnostics::DeviceRecord record(1, "", keyId, 0);
    record.deviceType = static_cast<uint8_t>(protocol::arbid::DeviceTypeField(keyId));
    record.firmwareMajor = static_cast<uint8_t>(major);
    record.firmwareMinor = static_cast<uint8_t>(minor);
    diagnostics::SetEntryText(record.entry.model, model);
    const std::string number = std::to_string(protocol::arbid::DeviceNumber(keyId));
    diagnostics::SetEntryText(record.entry.name, model + " (Device ID " + number + ")");
    std::strncpy(record.productName, productName.c_str(), sizeof record.productName - 1);
    return record;
}

}  // namespace zorv::aldrith::testing_support
