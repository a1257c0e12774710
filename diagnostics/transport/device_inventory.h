#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "platform/can/can_comm.h"
#include "protocol/arbitration_id.h"

namespace zorv::aldrith::diagnostics {

// One CAN bus's device inventory: hands out dynamic slots to devices that ask for one, broadcasts the
// report requests, and keeps which dynamic keys claim which real device ID (more than one claim means
// two devices share an ID). Ticked every 20 ms by the backend thread; looked up by the device list's
// operations on their own threads. The two maps are guarded by the inventory's mutex; the flags and
// counters that both sides touch are atomic.
class DeviceInventory {
public:
    enum State : int {
        kStateErrorWait = -1,
        kStateSendRepoll = 0,  // 0-2: send the re-poll request (the state counts failed sends)
        kStateOpenStream = 3,
        kStateSettle = 4,
        kStateSendPoll = 5,
        kStateAwaitReports = 6,
        kStateReady = 7,
    };

    static constexpr uint32_t kTickMs = 20;
    static constexpr uint32_t kSaturation = 65535;
    static constexpr uint32_t kErrorWaitTicks = 26;
    static constexpr uint32_t kSettleTicks = 60;
    static constexpr uint32_t kReportWaitTicks = 25;
    static constexpr uint32_t kFirstAnswerCounter = 6;
    static constexpr uint32_t kLastAnswerCounter = 62;
    static constexpr uint32_t kPollThrottleMs = 2001;
    static constexpr uint32_t kRepollThrottleMs = 4001;
    static constexpr uint32_t kStreamDepth = 64;

    explicit DeviceInventory(std::string bus);
    // Closes the stream session if open.
    ~DeviceInventory();
    DeviceInventory(const DeviceInventory&) = delete;
    DeviceInventory& operator=(const DeviceInventory&) = delete;

    // One 20 ms step of the state machine, then the frames that came.
    void Tick();

    // Number of dynamic keys claiming the real ID of `keyId`; with a claim, `tpBaseId` gets the most
    // recent one. A key of class 0x3D is looked up as class 0x3F and answered in class 0x3C.
    int LookupReal(uint32_t keyId, uint32_t* tpBaseId);
    int CountReal(uint32_t keyId);
    // The real ID a dynamic key stands for; a class 0x3C ID is looked up as class 0x3E and answered in
    // class 0x3D.
    bool MapDynamic(uint32_t id, uint32_t* realId);
    // The device behind `dynamicKey` now answers as `newRealId`.
    void Rekey(uint32_t oldRealId, uint32_t dynamicKey, uint32_t newRealId);
    // 0 once a report was recorded, else -1 when `timeoutMs` (checked every 10 ms) runs out; a
    // timeout below 1 answers at once.
    int WaitReady(int timeoutMs);
    void Clear();

    // Asks the next ready tick for a report broadcast; unless forced, not within 2001 ms of the last.
    void RequestPoll(bool force);
    // The same for the re-poll broadcast, not within 4001 ms of the last.
    void RequestRepoll(bool force);
    void ClearReady() { ready_.store(0); }

    const std::string& Bus() const { return bus_; }
    int CurrentState() const { return state_.load(); }
    bool Ready() const { return ready_.load() != 0; }
    uint32_t AnswerCounter() const { return answerCounter_.load(); }
    uint32_t StreamSession() const { return session_.load(); }
    int LastStatus() const { return lastStatus_.load(); }
    bool PollRequested() const { return pollRequested_.load() != 0; }
    bool RepollRequested() const { return repollRequested_.load() != 0; }
    uint32_t MsSincePoll() const { return pollMs_.load(); }
    uint32_t MsSinceRepoll() const { return repollMs_.load(); }
    uint32_t IdleTicks() const { return idleTicks_.load(); }

private:
    // Sends one frame at once on this bus: true when taken.
    bool Send(uint32_t arbId, const uint8_t* data, uint8_t length);
    bool SendBroadcast(uint32_t arbId);
    void StepState(bool& skipCounting);
    void ReadFrames();
    void OnReport(const platform::can::_canframe_t& frame);
    void CloseSession();
    static uint32_t Saturated(uint32_t value, uint32_t add);

    const std::string bus_;
    std::map<uint32_t, uint32_t> dynamicMap_;                   // dynamic key -> real ID
    std::map<uint32_t, std::map<uint32_t, uint32_t>> deviceMap_;  // real ID -> sequence -> dynamic key
    std::atomic<uint32_t> answerCounter_{kFirstAnswerCounter};
    uint32_t sequence_ = 0;  // under mutex_
    std::atomic<uint32_t> session_{0};
    std::atomic<int> lastStatus_{0};
    std::atomic<int> state_{kStateSendRepoll};
    uint32_t errorWaitCount_ = 0;
    std::atomic<uint32_t> idleTicks_{0};
    uint32_t reportTicks_ = 0;
    std::atomic<uint32_t> pollRequested_{0};
    std::atomic<uint32_t> repollRequested_{0};
    std::atomic<uint32_t> ready_{0};
    std::atomic<uint32_t> pollMs_{0};
    std::atomic<uint32_t> repollMs_{0};
    uint8_t broadcastSent_ = 1;
    mutable std::recursive_mutex mutex_;  // the two maps and the sequence counter
    std::array<platform::can::_canframe_t, 64> readBuffer_{};
};

}  // namespace zorv::aldrith::diagnostics
