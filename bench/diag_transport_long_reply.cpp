// A device's longest transport reply (4095 bytes) read at separation time 0, over the simulated bus,
// against a single-frame query reply measured in the same iterations. Counters: milliseconds and
// pump passes of each, and "x_query_time" the long reply's time as a multiple of the query's.
//
// BM_Reply4095BytesUnderLoad: the same long reply 50 times while spinning threads keep every core of
// the machine busy; "whole_replies" counts those that arrived whole (target: 50 of 50).
//
// The device is a small peer on the bus's injector: it answers the query with one frame, the config
// read with a first frame and, after the flow control, 585 consecutive frames at most 8 per
// millisecond, as a simulated device does at ST 0.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <thread>
#include <vector>

#include "diagnostics/backend/device_list.h"
#include "diagnostics/backend/diag_requests.h"
#include "diagnostics/transport/diag_can_rings.h"
#include "platform/sim/sim_platform.h"
#include "platform/worker.h"
#include "protocol/arbitration_id.h"
#include "protocol/device_families.h"
#include "protocol/diag_messages.h"
#include "protocol/diag_transport.h"
#include "sim/sim_test_hooks.h"

namespace platform = zorv::aldrith::platform;
namespace diag = zorv::aldrith::diagnostics;
namespace tp = zorv::aldrith::protocol::diag;

namespace {

// Device 5 on its real number, of a device type no simulation library serves.
constexpr uint32_t kUnservedDeviceType = zorv::aldrith::protocol::FirstUnknownDeviceType();
constexpr uint32_t kBase =
    tp::DiagId(zorv::aldrith::protocol::arbid::DeviceTypeBits(kUnservedDeviceType), tp::kRealClassPart, 5);
// The names are from the requester's side: the peer listens on tx and injects its answers on
// primaryRx.
constexpr tp::TpChannelIds kChannel = tp::TpChannelIdsOf(kBase);
constexpr uint16_t kLongReply = tp::kTpMaxMessageLength;
constexpr int kFramesPerMs = 8;

// Plays the device on a worker thread of its own: it polls the frames recorded by the hooks and
// injects the answers. It keeps only a reference to the hooks, so they must outlive it.
class Peer {
public:
    // Recording starts before the worker, so the first pass already has a record to read.
    explicit Peer(zorv::aldrith::sim::TestHooks& hooks) : hooks_(hooks) {
        hooks_.StartRecording();
        worker_.Start([this] { Run(); });
    }
    ~Peer() { worker_.Stop(std::chrono::seconds(1)); }

private:
    // Always passes on 8 bytes, so a frame must hold at least that many; short replies are filled
    // up with pad bytes.
    void Send(const std::vector<uint8_t>& frame) { hooks_.Inject(kChannel.primaryRx, frame.data(), 8); }

    // A single frame that carries one request op code.
    static bool IsSingleOp(const uint8_t* frame, uint8_t op) {
        // The low nibble of a single frame is its payload length, so 1 means an op code with no
        // arguments. A longer request with the same op does not match.
        return tp::TpType(frame) == tp::kTpSingleFrame && tp::TpLowNibble(frame) == 1 &&
               frame[tp::kTpSingleHeaderLength + tp::kOpAt] == op;
    }

    void Run() {
        // Counts the events already handled, across passes. The record is read from its beginning
        // each time, and without this index every request would be answered again every 100
        // microseconds.
        size_t seen = 0;
        while (!worker_.WaitForStop(std::chrono::microseconds(100))) {
            const auto events = hooks_.Events();
            for (; seen < events.size(); ++seen) {
                const auto& e = events[seen];
                if (e.kind != zorv::aldrith::sim::RecordedEvent::Kind::FrameFromRobot || e.arbId != kChannel.tx) {
                    continue;
                }
                // The op code check reads the byte after the one-byte header, so shorter frames
                // are dropped first.
                if (e.data.size() < 2) continue;
                const uint8_t* frame = e.data.data();
                if (IsSingleOp(frame, tp::kOpQuery)) {
                    // Application running, configs supported and writable.
                    Send({tp::TpSingleHeader(3), tp::kReplyQuery, 0x01, 0x03, tp::kTpPad, tp::kTpPad, tp::kTpPad,
                          tp::kTpPad});
                } else if (IsSingleOp(frame, tp::kOpConfigRead)) {
                    std::vector<uint8_t> first(tp::kTpFrameLength);
                    tp::WriteTpFirstHeader(first.data(), kLongReply);
                    // Payload bytes 0 to 5: the op code, then each byte equal to its own offset.
                    // The consecutive frames carry the pattern on from offset 6, modulo 256, so
                    // offset 256 holds 0.
                    const uint8_t start[] = {tp::kReplyConfigData, 1, 2, 3, 4, 5};
                    std::copy(std::begin(start), std::end(start), first.begin() + tp::kTpFirstHeaderLength);
                    Send(first);
                } else if (tp::TpType(frame) == tp::kTpFlowControl && tp::TpLowNibble(frame) == tp::kTpFlowContinue) {
                    // One "continue" releases the whole rest of the reply; the block size and
                    // separation time in the frame are not read. Events recorded meanwhile wait
                    // until the last frame is out.
                    SendConsecutiveFrames();
                }
            }
        }
    }

    // Sends what the first frame left over: 4095 - 6 = 4089 bytes at 7 per frame, which is 584
    // full frames and one with a single byte and padding. At 8 frames a burst that takes 74
    // bursts, the last of one frame, so the 1 ms pauses alone put about 73 ms between the first
    // and the last frame.
    void SendConsecutiveFrames() {
        int sent = tp::kTpFirstFrameData;
        uint8_t sequence = 1;
        while (sent < kLongReply) {
            for (int i = 0; i < kFramesPerMs && sent < kLongReply; ++i) {
                std::vector<uint8_t> frame(tp::kTpFrameLength, tp::kTpPad);
                frame.front() = tp::TpConsecutiveHeader(sequence);
                for (int b = tp::kTpSingleHeaderLength; b < tp::kTpFrameLength && sent < kLongReply; ++b, ++sent) {
                    frame[b] = static_cast<uint8_t>(sent);
                }
                Send(frame);
                // The sequence number has four bits and starts at 1, as the first frame counts as
                // 0. It goes from 15 back to 0, so the 585th frame carries 9.
                sequence = static_cast<uint8_t>((sequence + 1) & 15);
            }
            // Doubles as the pause between bursts and as the way out when the peer is stopped in
            // the middle of a reply.
            if (worker_.WaitForStop(std::chrono::milliseconds(1))) return;
        }
    }

    zorv::aldrith::sim::TestHooks& hooks_;
    platform::Worker worker_;
};

struct Round {
    double ms;
    uint64_t passes;
    bool ok;
};

// One request and its reply, timed from just before the send until the awaited flags are seen or
// the wait gives up. The session is opened before the clock starts, so its cost is not counted.
// The flags are set by the reply observer that each benchmark installs on the list; without one
// the wait could not succeed here.
Round Exchange(diag::DeviceList& list, diag::DeviceEntry& entry, const diag::DiagRequest& request) {
    diag::TpSession session;
    // Holds the longest reply, 4095 bytes, with one to spare. It is static and shared by every
    // call, so only one exchange may run at a time.
    static uint8_t buffer[4096];
    list.OpenTpSession(session, buffer, sizeof buffer, entry, 0);
    const uint64_t passes = diag::DiagCanRings::Instance().PassCount();
    const auto start = std::chrono::steady_clock::now();
    session.SendOp("", request.op);
    const bool ok = list.WaitForFlags(session, entry, request.awaitedFlags, request.pollUs, true,
                                      std::chrono::seconds(5));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The pass counter belongs to the shared rings instance, so only the difference over this
    // exchange is of use.
    return {ms, diag::DiagCanRings::Instance().PassCount() - passes, ok};
}

void BM_Reply4095BytesAtSt0(benchmark::State& state) {
    auto& hooks = *ZorvSimVortisk_TestHooks();
    // Device 40 is removed again at once, as only the binding is wanted; the answers come from the
    // peer as device 5.
    platform::SimCreate(platform::DeviceType::Vortisk, 40);  // binds the library the peer injects through
    platform::SimDestroy(platform::DeviceType::Vortisk, 40);
    Peer peer(hooks);

    diag::DeviceList list;
    diag::DeviceEntry entry{};
    entry.tpBaseId = kBase;
    uint16_t lastLength = 0;
    // Turns replies into the flags that Exchange waits for. The config flag needs the full 4095
    // bytes, so a shorter reply leaves the wait to run out instead of passing as a fast one.
    list.SetReplyObserver([&](const char*, uint32_t, const uint8_t* bytes, uint16_t length) {
        lastLength = length;
        if (bytes[tp::kOpAt] == tp::kReplyQuery) entry.replyFlags |= diag::kFlagQuery;
        if (bytes[tp::kOpAt] == tp::kReplyConfigData && length == kLongReply) {
            entry.replyFlags |= diag::kFlagConfigData;
        }
    });
    diag::ScopedDiagStream stream("", diag::kStreamTransport, 0);

    double queryMs = 0, longMs = 0;
    uint64_t queryPasses = 0, longPasses = 0;
    for (auto _ : state) {
        const Round query = Exchange(list, entry, diag::diag_requests::kQuery);
        const Round reply = Exchange(list, entry, diag::diag_requests::kConfigRead);
        // The config read is the later of the two exchanges, so lastLength is the long reply's
        // length here.
        if (!query.ok || !reply.ok || lastLength != kLongReply) {
            state.SkipWithError("the reply did not arrive whole");
            break;
        }
        queryMs += query.ms;
        longMs += reply.ms;
        queryPasses += query.passes;
        longPasses += reply.passes;
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && queryMs > 0) {
        state.counters["ms_4095"] = longMs / n;
        state.counters["passes_4095"] = static_cast<double>(longPasses) / n;
        state.counters["ms_query"] = queryMs / n;
        state.counters["passes_query"] = static_cast<double>(queryPasses) / n;
        // Both sums cover the same iterations, so they can be divided without averaging first.
        state.counters["x_query_time"] = longMs / queryMs;
    }
    // A Peer reads the record from index 0, so this run's requests are not left there for the next
    // one.
    hooks.ClearEvents();
}
BENCHMARK(BM_Reply4095BytesAtSt0)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// One spinning thread per core for as long as it lives.
class LoadGenerator {
public:
    LoadGenerator() {
        // hardware_concurrency may return 0 when the count is unknown; one spinner is started
        // then.
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i) {
            spinners_.emplace_back([this] {
                uint64_t x = 0;
                while (!stop_.load(std::memory_order_relaxed)) benchmark::DoNotOptimize(++x);
            });
        }
    }
    ~LoadGenerator() {
        // The flag must be set before the joins, or they would never return. It guards no other
        // data, so the spinners can read it relaxed.
        stop_ = true;
        for (auto& t : spinners_) t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> spinners_;
};

void BM_Reply4095BytesUnderLoad(benchmark::State& state) {
    auto& hooks = *ZorvSimVortisk_TestHooks();
    platform::SimCreate(platform::DeviceType::Vortisk, 40);
    platform::SimDestroy(platform::DeviceType::Vortisk, 40);
    Peer peer(hooks);

    diag::DeviceList list;
    diag::DeviceEntry entry{};
    entry.tpBaseId = kBase;
    bool whole = false;
    list.SetReplyObserver([&](const char*, uint32_t, const uint8_t* bytes, uint16_t length) {
        if (bytes[tp::kOpAt] == tp::kReplyConfigData && length == kLongReply) {
            whole = true;
            entry.replyFlags |= diag::kFlagConfigData;
        }
    });
    diag::ScopedDiagStream stream("", diag::kStreamTransport, 0);

    // Declared last, so the spinners start after the setup and are joined before the stream, the
    // list and the peer are torn down.
    LoadGenerator load;
    int wholeReplies = 0;
    int attempts = 0;
    for (auto _ : state) {
        // Cleared for each attempt, so an earlier whole reply cannot count for this one. A failed
        // attempt is only left out of the count and does not end the run.
        whole = false;
        const Round reply = Exchange(list, entry, diag::diag_requests::kConfigRead);
        ++attempts;
        if (reply.ok && whole) ++wholeReplies;
    }
    state.counters["whole_replies"] = wholeReplies;
    state.counters["attempts"] = attempts;
    hooks.ClearEvents();
}
BENCHMARK(BM_Reply4095BytesUnderLoad)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
