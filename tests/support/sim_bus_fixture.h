#pragma once

// Device objects against the simulated bus: what a device sends is read from the simulation
// library's recorder, and what a device would answer is injected by the test, either once or from a
// responder thread that reacts to the frames the library is shown.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "lowlevel/config_param_frame.h"
#include "platform/can/can_comm.h"
#include "support/sim_test_util.h"
#include "zorv_aldrith/diagnostics.h"

namespace zorv::aldrith::testing_support {

using Payload = std::array<uint8_t, 8>;

struct InjectedFrame {
    uint32_t arbId;
    Payload data;
};

// Reacts to every robot frame that a simulation library is shown, on its own thread, by injecting
// the frames the handler returns as if the simulated device had sent them.
class FrameResponder {
public:
    using Handler = std::function<std::vector<InjectedFrame>(uint32_t arbId, const Payload& data)>;

    FrameResponder(sim::TestHooks& hooks, Handler handler) : hooks_(hooks), handler_(std::move(handler)) {
        seen_ = hooks_.Events().size();
        thread_ = std::thread([this] { Run(); });
    }
    ~FrameResponder() {
        stop_ = true;
        thread_.join();
    }
    FrameResponder(const FrameResponder&) = delete;
    FrameResponder& operator=(const FrameResponder&) = delete;

private:
    void Run() {
        while (!stop_) {
            const std::vector<sim::RecordedEvent> events = hooks_.Events();
            for (size_t i = seen_; i < events.size(); ++i) {
                const sim::RecordedEvent& e = events[i];
                if (e.kind != sim::RecordedEvent::Kind::FrameFromRobot) continue;
                Payload data{};
                std::copy_n(e.data.begin(), std::min<size_t>(e.data.size(), 8), data.begin());
                for (const InjectedFrame& reply : handler_(e.arbId, data)) {
                    hooks_.Inject(reply.arbId, reply.data.data(), 8);
                }
            }
            seen_ = events.size();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    sim::TestHooks& hooks_;
    Handler handler_;
    size_t seen_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A device's parameter store as the tests need it: every set is stored and echoed on the response
// ID; every get is answered with the stored value of its parameter and ordinal (or the value it
// carried), the sub-value of the request unless one was stored. `answerOrdinalOffset` makes answers
// carry another ordinal than the one asked for.
class ParamResponder {
public:
    ParamResponder(sim::TestHooks& hooks, uint32_t reqId, uint32_t setId, uint32_t respId)
        : responder_(hooks, [this, reqId, setId, respId](uint32_t arbId, const Payload& data) {
              return Answer(arbId, data, reqId, setId, respId);
          }) {}

    void Store(uint32_t param, uint32_t ordinal, int32_t value, uint8_t subValue) {
        std::lock_guard<std::mutex> lock(mutex_);
        store_[{param, ordinal}] = {value, subValue};
    }
    void SetAnswerOrdinalOffset(uint32_t offset) { answerOrdinalOffset_ = offset; }
    void SetSilent(bool silent) { silent_ = silent; }
    std::optional<int32_t> Stored(uint32_t param, uint32_t ordinal) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = store_.find({param, ordinal});
        if (it == store_.end()) return std::nullopt;
        return it->second.first;
    }

private:
    std::vector<InjectedFrame> Answer(uint32_t arbId, const Payload& data, uint32_t reqId, uint32_t setId,
                                      uint32_t respId) {
        if (arbId != reqId && arbId != setId) return {};
        lowlevel::ConfigParamFrame frame = lowlevel::ConfigParamFrame::Decode(data.data());
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const std::pair<uint32_t, uint32_t> key{frame.param, frame.ordinal};
            if (arbId == setId) {
                store_[key] = {frame.value, frame.subValue};
            } else if (const auto it = store_.find(key); it != store_.end()) {
                frame.value = it->second.first;
                frame.subValue = it->second.second;
            }
        }
        if (silent_) return {};
        frame.ordinal = (frame.ordinal + answerOrdinalOffset_) & 15;
        InjectedFrame reply{respId, {}};
        frame.Encode(reply.data.data());
        return {reply};
    }

    std::mutex mutex_;
    std::map<std::pair<uint32_t, uint32_t>, std::pair<int32_t, uint8_t>> store_;
    std::atomic<uint32_t> answerOrdinalOffset_{0};
    std::atomic<bool> silent_{false};
    FrameResponder responder_;  // last: its thread starts once everything it reads exists
};

// The robot frames of one ID that a library has been shown so far.
inline std::vector<Payload> FramesSentTo(const sim::TestHooks& hooks, uint32_t arbId) {
    std::vector<Payload> out;
    for (const sim::RecordedEvent& e : hooks.Events()) {
        if (e.kind != sim::RecordedEvent::Kind::FrameFromRobot || e.arbId != arbId) continue;
        Payload data{};
        std::copy_n(e.data.begin(), std::min<size_t>(e.data.size(), 8), data.begin());
        out.push_back(data);
    }
    return out;
}

// Waits until the robot side has received a frame of arbId (injecting `inject` first when given, and
// then waiting for that very payload: an earlier frame of the same ID may still be on its way), so
// that the next read of that ID finds it in the receive cache. Uses a stream session of its own,
// which sees a copy and leaves the cached frame in place.
inline bool AwaitFrame(sim::TestHooks& hooks, uint32_t arbId, const std::optional<Payload>& inject = std::nullopt) {
    uint32_t session = 0;
    int status = 0;
    platform::can::CANComm_OpenStreamSession(&session, arbId, 0xFFFFFFFF, 4, &status, "", false);
    if (status != 0) return false;
    bool seen = false;
    if (!inject || hooks.Inject(arbId, inject->data(), 8) == 0) {
        seen = WaitUntil([&] {
            platform::can::_canframe_t frames[4];
            uint32_t count = 0;
            int readStatus = 0;
            platform::can::CANComm_ReadStreamSession(session, frames, 4, &count, &readStatus, "", false);
            for (uint32_t i = 0; i < std::min<uint32_t>(count, 4); ++i) {
                if (!inject || std::equal(inject->begin(), inject->end(), frames[i].data)) return true;
            }
            return false;
        });
    }
    platform::can::CANComm_CloseStreamSession(session, "", false);
    return seen;
}

inline bool InjectAndAwait(sim::TestHooks& hooks, uint32_t arbId, const Payload& data) {
    return AwaitFrame(hooks, arbId, data);
}

// Keeps the diagnostics server (created with the network state manager) from ever listening.
inline void KeepDiagnosticsServerQuiet() { c_Aldrith_Diagnostics_SetSecondsToStart(1000000); }

}  // namespace zorv::aldrith::testing_support
