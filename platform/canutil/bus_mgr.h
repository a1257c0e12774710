#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/can/can_comm.h"
#include "platform/can/can_driver.h"
#include "platform/canutil/stream_fifo.h"
#include "platform/worker.h"

namespace zorv::aldrith::platform::canutil {

// The one bus manager: a table of periodically transmitted frames, a cache of the latest received
// frame per ID, and numbered stream sessions. A transmit thread sends periodic frames as they fall due;
// a receive thread drains the driver into the cache and the sessions.
class BusMgr final {
public:
    static constexpr uint32_t kFirstSessionNumber = 900;
    // Deepest stream session accepted; larger requests are refused rather than allocated.
    static constexpr uint32_t kMaxStreamDepth = 65536;
    static constexpr uint8_t kMaxFrameLength = 8;
    static constexpr int kThreadStopTimeoutMs = 200;
    // Longest rest of the transmit thread between checks of its table. It otherwise rests until the
    // next frame falls due, and changes to the table wake it at once; the limit only bounds how late
    // it notices a clock that a test moved by hand. Shorter than the common 10 ms period (due after
    // 11 ms), it would wake the thread twice per period with nothing to send the first time.
    static constexpr int kMaxTransmitWaitMs = 100;
    // How early the transmit thread may send a periodic frame (at most a quarter of its period) so
    // that it shares a wake-up with a frame already due. Its next transmissions then keep that phase,
    // so frames of equal periods soon share every wake-up instead of waking the thread one by one.
    static constexpr int kTransmitCoalesceMs = 2;
    // Periods with a meaning of their own.
    static constexpr int kPeriodKeep = -1;
    static constexpr int kPeriodWithdraw = -2;
    // Read result after frames were dropped from a full stream session.
    static constexpr int kStreamOverflow = -6;

    // Takes the (possibly absent) bus name, keeps the driver and starts both threads, as the last
    // step of construction (the class is final, so the object is whole by then).
    BusMgr(std::unique_ptr<std::string> busName, can::BaseCANDriver* driver);
    ~BusMgr();
    BusMgr(const BusMgr&) = delete;
    BusMgr& operator=(const BusMgr&) = delete;

    // periodMs 0: withdraw the ID's periodic entry and send once now (the driver's result).
    // -1: update data and length, keep the period (an ID with no entry is sent once, nothing stored).
    // -2: withdraw. Other: store the frame with that period; the first transmission comes one period
    // after registration.
    int SendMessage(uint32_t arbId, const uint8_t* data, uint8_t len, int periodMs);
    // Takes the latest received frame of exactly arbId out of the cache: 0, or -3 when there is none.
    // At most 8 payload bytes are copied to data.
    int ReceiveMessage(uint32_t arbId, uint8_t* data, uint8_t* len, uint32_t* timestampUs);
    // 0 and the new session number (900, 901, ...); -2 and session 0 for a depth above kMaxStreamDepth.
    int OpenStreamSession(uint32_t* session, uint32_t arbId, uint32_t mask, uint32_t maxMessages);
    void CloseStreamSession(uint32_t session);
    // Moves up to max oldest frames of the session into out: 0, -6 after an overflow (frames still
    // delivered) or -601 for an unknown session.
    int ReadStreamSession(uint32_t session, can::_canframe_t* out, uint32_t max, uint32_t* count);

    // Starts both threads unless one runs.
    void Start();
    bool IsRunning() const;
    // Stops both threads: bounded waits for their exit, then joins.
    void Stop();

    const std::string* GetBusName() const { return busName_.get(); }
    can::BaseCANDriver& Driver() const { return *driver_; }

    // One pass of each worker, public so tests drive them with the threads stopped.
    // Sends every periodic frame whose period has passed (steady clock). With `coalesce`, also the
    // frames that fall due within min(2 ms, a quarter of their period), provided one frame is due.
    void TransmitDuePeriodicFrames(bool coalesce = false);
    // Reads one batch from the driver into the receive cache and the sessions; the frames read.
    uint32_t ReceiveOnce(std::vector<can::_canframe_t>& buffer);
    // Passes of the receive thread so far: once two more have ended, every frame the driver held
    // before the first of them has reached the cache and the sessions.
    uint64_t ReceivePasses() const { return receivePasses_.load(); }
    // Wake-ups of the transmit thread so far.
    uint64_t TransmitPasses() const { return transmitPasses_.load(); }

private:
    struct PeriodicEntry {
        can::_canframe_t frame{};
        int64_t lastTransmitNs = 0;
        uint32_t periodMs = 0;
    };

    void TransmitLoop();
    // How long the transmit thread may rest before the next periodic frame falls due.
    std::chrono::nanoseconds TimeToNextTransmission();
    // Wakes the transmit thread after an entry was added or its period changed.
    void NotifyScheduleChanged();
    void ReceiveLoop();

    std::map<uint32_t, PeriodicEntry> transmitTable_;
    std::recursive_mutex transmitMutex_;
    std::map<uint32_t, can::_canframe_t> receiveCache_;
    std::recursive_mutex receiveMutex_;
    std::map<uint32_t, std::unique_ptr<StreamFifo>> sessions_;
    std::recursive_mutex sessionsMutex_;

    std::mutex startStopMutex_;  // starts and stops both threads as one; neither thread takes it

    uint32_t nextSession_ = kFirstSessionNumber;
    std::atomic<uint64_t> receivePasses_{0};
    std::atomic<uint64_t> transmitPasses_{0};
    const std::unique_ptr<std::string> busName_;
    can::BaseCANDriver* const driver_;

    // Last: the threads use every member above, and a constructor that fails after starting one
    // stops it before anything it uses goes.
    Worker receiveWorker_;
    Worker transmitWorker_;  // woken when the schedule changes
};

}  // namespace zorv::aldrith::platform::canutil
