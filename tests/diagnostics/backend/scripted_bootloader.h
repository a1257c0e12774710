#pragma once

// A device on the diagnostic bus whose bootloader the test scripts, for the field-upgrade tests:
// the requests the diagnostics side sent are read from the bus peer's recorder and answered each
// time the transport pauses, before the manual clock moves on, so every wait is decided by the
// script and none by the speed of a thread. It also answers the chunked upload (0xCC, 0xCD), which
// the simulated devices never see, and can stay silent for chosen requests.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

#include "diagnostics/diag_bus_peer.h"
#include "diagnostics/transport/transport_sleep.h"
#include "support/sim_test_util.h"

namespace zorv::aldrith::testing_support {

using Bytes = std::vector<uint8_t>;

class ScriptedBootloader {
public:
    // requestId: where the diagnostics side sends (the session's transmit ID); replyId: where the
    // device answers (the session's primary receive ID).
    ScriptedBootloader(DiagBusPeer& peer, uint32_t requestId, uint32_t replyId)
        : peer_(peer), requestId_(requestId), replyId_(replyId) {
        peer_.Hooks().ClearEvents();
        active_ = this;
        diagnostics::SetTransportSleepForTesting(&Sleep);
    }
    ~ScriptedBootloader() {
        diagnostics::SetTransportSleepForTesting(nullptr);
        active_ = nullptr;
    }
    ScriptedBootloader(const ScriptedBootloader&) = delete;
    ScriptedBootloader& operator=(const ScriptedBootloader&) = delete;

    // What the device is and does.
    bool inApplication = true;
    bool applicationPresent = true;
    std::optional<uint16_t> minAppVersion;
    // Leaves this many requests of an op unanswered (-1: every one).
    std::map<uint8_t, int> silentFor;
    // Answers the query as a running application even after entering the bootloader.
    bool bootloaderNeverRuns = false;

    // Every complete request, in order.
    const std::vector<Bytes>& Requests() const { return requests_; }
    std::vector<Bytes> RequestsOf(uint8_t op) const {
        std::vector<Bytes> out;
        std::copy_if(requests_.begin(), requests_.end(), std::back_inserter(out),
                     [op](const Bytes& r) { return r[0] == op; });
        return out;
    }
    // Called at each transport pause, with the clock still where the pause began.
    std::function<void()> onPause;

private:
    static void Sleep(std::chrono::nanoseconds duration) {
        if (active_ != nullptr) active_->Serve();
        if (active_ != nullptr && active_->onPause) active_->onPause();
        // Whole milliseconds, at least one: a pause never takes less than asked.
        const int64_t ms = std::max<int64_t>(1, (duration.count() + 999'999) / 1'000'000);
        InstallManualClock().AdvanceMs(ms);
    }

    void Serve() {
        const std::vector<sim::RecordedEvent> events = peer_.Hooks().Events();
        peer_.Hooks().ClearEvents();
        for (const sim::RecordedEvent& e : events) {
            if (e.kind != sim::RecordedEvent::Kind::FrameFromRobot || e.arbId != requestId_ || e.data.empty()) continue;
            const uint8_t type = e.data[0] >> 4;
            if (type == 0) {
                const size_t n = std::min<size_t>(e.data[0] & 0x0F, e.data.size() - 1);
                Complete(Bytes(e.data.begin() + 1, e.data.begin() + 1 + static_cast<std::ptrdiff_t>(n)));
            } else if (type == 1 && e.data.size() >= 2) {
                expected_ = static_cast<size_t>(((e.data[0] & 0x0F) << 8) | e.data[1]);
                partial_.assign(e.data.begin() + 2, e.data.end());
                peer_.InjectAndWait(replyId_, Payload{0x30, 0x00, 0x00, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA});
            } else if (type == 2 && expected_ > 0) {
                partial_.insert(partial_.end(), e.data.begin() + 1, e.data.end());
                if (partial_.size() >= expected_) {
                    partial_.resize(expected_);
                    expected_ = 0;
                    Complete(partial_);
                }
            }
        }
    }

    void Complete(const Bytes& request) {
        requests_.push_back(request);
        if (request.empty()) return;
        if (auto silent = silentFor.find(request[0]); silent != silentFor.end() && silent->second != 0) {
            if (silent->second > 0) --silent->second;
            return;
        }
        if (const std::optional<Bytes> reply = Answer(request)) {
            Payload frame;
            frame.fill(0xAA);
            frame[0] = static_cast<uint8_t>(reply->size());
            std::copy(reply->begin(), reply->end(), frame.begin() + 1);
            peer_.InjectAndWait(replyId_, frame);
        }
    }

    std::optional<Bytes> Answer(const Bytes& r) {
        const uint8_t present = applicationPresent ? 1 : 0;
        switch (r[0]) {
            case 0xBB:
                if (inApplication || bootloaderNeverRuns) return Bytes{0xFB, 0x01, 0x43};
                return Bytes{0xFB, 0x00};
            case 0xB9:
                inApplication = false;
                return Bytes{0xF9};
            case 0xB5:
                if (!minAppVersion) return Bytes{0xF5, present};
                return Bytes{0xF5, present, static_cast<uint8_t>(*minAppVersion >> 8),
                             static_cast<uint8_t>(*minAppVersion)};
            case 0xB7:
                if (inApplication) return std::nullopt;
                applicationPresent = false;
                return Bytes{0xF7};
            case 0xB1:
                if (inApplication || r.size() < 6) return std::nullopt;
                applicationPresent = true;
                return Bytes{0xF1};
            case 0xB8:
                if (!inApplication && !applicationPresent) return std::nullopt;
                inApplication = true;
                return Bytes{0xF8};
            case 0xCC:
                return Bytes{0x0C};
            case 0xCD:
                applicationPresent = true;
                return Bytes{0x0D};
            default:
                return std::nullopt;
        }
    }

    static inline ScriptedBootloader* active_ = nullptr;
    DiagBusPeer& peer_;
    const uint32_t requestId_;
    const uint32_t replyId_;
    std::vector<Bytes> requests_;
    Bytes partial_;
    size_t expected_ = 0;
};

}  // namespace zorv::aldrith::testing_support
