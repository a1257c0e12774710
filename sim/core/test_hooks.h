#pragma once

// Test-only access to a simulation library: fault switches, extra subscriptions, a recorder of what
// the library was shown and a frame injector. Each library exports an accessor with its own name
// (see sim/sim_test_hooks.h); nothing here is reachable through the product's exports.
//
// Header-only so a test and the library it inspects share one definition; every member is guarded
// by the hooks' own mutex because tests touch them while the engine thread calls the library.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zorv::aldrith::sim {

struct RecordedEvent {
    enum class Kind { FrameFromRobot, DeliveredFrame, Update };
    Kind kind;
    uint32_t arbId = 0;         // FrameFromRobot, DeliveredFrame
    std::vector<uint8_t> data;  // FrameFromRobot, DeliveredFrame
    uint32_t deviceNumber = 0;  // DeliveredFrame, Update
    int elapsedMs = 0;          // Update
};

class TestHooks {
public:
    using FrameFromDeviceFn = int (*)(uint32_t arbId, uint32_t len, const uint8_t* data);

    // --- fault switches (0 / unset = normal behaviour) ---
    void SetCreateResult(int result) { Set(createResult_, result); }
    void SetInitResult(int result) { Set(initResult_, result); }
    // Result of OnFrameFromRobot for frames the library owns.
    void SetFrameFromRobotResult(int result) { frameFromRobotResult_.store(result); }
    void SetLastError(int result) {
        std::lock_guard<std::mutex> lock(mutex_);
        lastError_ = result;
    }
    // Makes every SetPhysicsInput take this long (a slow library holds the engine up).
    void SetPhysicsInputDelayUs(int us) { Set(physicsDelayUs_, us); }

    // --- behaviour for tests ---
    // The device also subscribes to arbId.
    void Subscribe(uint32_t deviceNumber, uint32_t arbId) {
        std::lock_guard<std::mutex> lock(mutex_);
        subscriptions_[deviceNumber].push_back(arbId);
        anySubscription_.store(true, std::memory_order_release);
    }
    // Every frame delivered to a device of this library is answered, from inside the delivery,
    // with a frame of replyId and the same payload.
    void ReplyToDeliveredFrames(uint32_t replyId) {
        std::lock_guard<std::mutex> lock(mutex_);
        deliverReplyId_ = replyId;
    }

    // Physics inputs applied to a device of this number each time the library creates it, before its
    // Init: what it powers up with (firmware version, scrambling, ...).
    void SetCreationInput(uint32_t deviceNumber, const std::string& name, double value) {
        std::lock_guard<std::mutex> lock(mutex_);
        creationInputs_[deviceNumber][name] = value;
    }
    void ClearCreationInputs() {
        std::lock_guard<std::mutex> lock(mutex_);
        creationInputs_.clear();
    }

    // --- recorder ---
    void StartRecording() {
        std::lock_guard<std::mutex> lock(mutex_);
        recording_.store(true);
    }
    std::vector<RecordedEvent> Events() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    // Those recorded from index `first` on: a test that waits on the newest events need not copy
    // the whole record on every look.
    std::vector<RecordedEvent> EventsFrom(size_t first) const {
        std::lock_guard<std::mutex> lock(mutex_);
        if (first >= events_.size()) return {};
        return std::vector<RecordedEvent>(events_.begin() + static_cast<std::ptrdiff_t>(first), events_.end());
    }
    size_t EventCount() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_.size();
    }
    void ClearEvents() {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.clear();
    }
    int BindCount() const { return Get(bindCount_); }
    int CreateCalls() const { return Get(createCalls_); }
    int InitCalls() const { return Get(initCalls_); }

    // --- injector ---
    // Transmits a frame as if a simulated device of this library had sent it; len may differ from
    // the payload size to probe the engine's bounds. Returns the engine's result, or -1 while the
    // library is not bound.
    int Inject(uint32_t arbId, const uint8_t* data, uint32_t len) const {
        const FrameFromDeviceFn send = frameFromDevice_.load();
        return send == nullptr ? -1 : send(arbId, len, data);
    }
    int Inject(uint32_t arbId, const std::vector<uint8_t>& data) const {
        return Inject(arbId, data.data(), static_cast<uint32_t>(data.size()));
    }

    // --- library side ---
    void OnBind(FrameFromDeviceFn frameFromDevice) {
        frameFromDevice_.store(frameFromDevice);
        Increment(bindCount_);
    }
    int OnCreate() {
        Increment(createCalls_);
        return Get(createResult_);
    }
    int OnInit() {
        Increment(initCalls_);
        return Get(initResult_);
    }
    int FrameFromRobotResult() const { return frameFromRobotResult_.load(std::memory_order_relaxed); }
    void DelayPhysicsInput() const {
        const int us = Get(physicsDelayUs_);
        if (us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
    }
    std::optional<int> ForcedLastError() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lastError_;
    }
    void AppendSubscriptions(uint32_t deviceNumber, std::vector<uint32_t>& ids) const {
        // Asked for every device on every engine pass: without a test's subscription, no lock.
        if (!anySubscription_.load(std::memory_order_acquire)) return;
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = subscriptions_.find(deviceNumber);
        if (found != subscriptions_.end()) ids.insert(ids.end(), found->second.begin(), found->second.end());
    }
    std::map<std::string, double> CreationInputs(uint32_t deviceNumber) const {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = creationInputs_.find(deviceNumber);
        return found == creationInputs_.end() ? std::map<std::string, double>() : found->second;
    }
    std::optional<uint32_t> DeliverReplyId() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return deliverReplyId_;
    }
    void Record(RecordedEvent event) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (recording_) events_.push_back(std::move(event));
    }
    // Asked for every robot frame by every library, so it takes no lock.
    bool Recording() const { return recording_.load(std::memory_order_relaxed); }

private:
    void Set(int& field, int value) {
        std::lock_guard<std::mutex> lock(mutex_);
        field = value;
    }
    int Get(const int& field) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return field;
    }
    void Increment(int& field) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++field;
    }

    mutable std::mutex mutex_;
    int createResult_ = 0;
    int initResult_ = 0;
    // Atomic rather than under mutex_: every robot frame reads them, from every sending thread.
    std::atomic<int> frameFromRobotResult_{0};
    int physicsDelayUs_ = 0;
    std::optional<int> lastError_;
    std::map<uint32_t, std::vector<uint32_t>> subscriptions_;
    std::optional<uint32_t> deliverReplyId_;
    std::map<uint32_t, std::map<std::string, double>> creationInputs_;
    std::atomic<bool> recording_{false};
    std::atomic<bool> anySubscription_{false};  // set with the first entry of subscriptions_
    std::vector<RecordedEvent> events_;
    int bindCount_ = 0;
    int createCalls_ = 0;
    int initCalls_ = 0;
    std::atomic<FrameFromDeviceFn> frameFromDevice_{nullptr};
};

}  // namespace zorv::aldrith::sim
