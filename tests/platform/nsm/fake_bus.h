/*
 * Stands in for the bus by keeping sends, placed frames and canned statuses in memory. A test sets
 * up answers, lets the manager call the overridden bus methods, perhaps from its worker thread,
 * and then reads the log and the counters. That state sits behind one mutex, and the getters
 * return copies, so a test can inspect a result while more calls arrive. A second mutex with a
 * condition variable forms a gate that can park a caller asking for the bus list.
 */
#pragma once

// A bus layer for the network state manager's tests: records every send and every read, answers
// reads from frames the test placed, and fails sends or scheduler queries on request.

#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/can/can_bus_dispatcher.h"

namespace zorv::aldrith::testing_support {

struct SentFrame {
    uint32_t arbId = 0;
    std::vector<uint8_t> data;
    // 0 marks a one-shot send; a positive value is the repeat period. The fake records the period
    // but repeats nothing itself, so one call gives one entry.
    int periodMs = 0;
    std::string bus;
    bool fromNetworkMgr = false;
};

class FakeBus final : public platform::can::BaseCANbusDispatcher {
public:
    struct RxFrame {
        uint8_t data[8] = {};
        uint8_t len = 0;
        uint32_t timestamp = 0;
    };

    // --- what the test sets up ---
    void PlaceFrame(uint32_t arbId, std::vector<uint8_t> data, uint32_t timestamp = 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        RxFrame& frame = rx_[arbId];
        // Clearing first pads short frames and removes bytes of an earlier frame with this ID:
        // placing {1, 2, 3} gives len 3 and five zero bytes.
        std::memset(frame.data, 0, sizeof frame.data);
        frame.len = static_cast<uint8_t>(data.size());
        std::memcpy(frame.data, data.data(), data.size());
        frame.timestamp = timestamp;
    }
    void RemoveFrame(uint32_t arbId) {
        std::lock_guard<std::mutex> lock(mutex_);
        rx_.erase(arbId);
    }
    // The next sends answer these statuses in turn; afterwards 0.
    void FailNextSends(std::vector<int> statuses) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Replaces any statuses still queued. With {-4, 0, -4} the first and third of the next
        // sends fail.
        sendStatuses_.assign(statuses.begin(), statuses.end());
    }
    void SetTxSchedulerStatus(int status) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Stays in force for every later query, unlike the send statuses, which are used up one by
        // one.
        txSchedulerStatus_ = status;
    }
    void SetBusList(std::vector<std::string> buses) {
        std::lock_guard<std::mutex> lock(mutex_);
        busList_ = std::move(buses);
    }

    // Makes GetCANbusList (asked before every enable frame) wait until released, so a test can
    // hold the worker at a known point of its pass.
    void HoldBusListCalls() {
        std::lock_guard<std::mutex> lock(gateMutex_);
        held_ = true;
    }
    void ReleaseBusListCalls() {
        {
            std::lock_guard<std::mutex> lock(gateMutex_);
            held_ = false;
        }
        // Notifying after the lock is gone lets a woken caller take the gate mutex at once.
        gate_.notify_all();
    }
    int BusListCallsWaiting() const {
        std::lock_guard<std::mutex> lock(gateMutex_);
        return waiting_;
    }

    // --- what the test reads ---
    std::vector<SentFrame> Sent() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return sent_;
    }
    std::vector<SentFrame> SentWithId(uint32_t arbId) const {
        std::vector<SentFrame> out;
        // Works on the copy from Sent() and takes no lock here, because mutex_ is not recursive
        // and Sent() locks it.
        for (auto& f : Sent()) {
            if (f.arbId == arbId) out.push_back(f);
        }
        return out;
    }
    void ClearSent() {
        std::lock_guard<std::mutex> lock(mutex_);
        sent_.clear();
    }
    int Reads() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return reads_;
    }
    int TxSchedulerQueries() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return txSchedulerQueries_;
    }

    // --- the bus layer ---
    std::vector<std::string> GetCANbusList() override {
        {
            std::unique_lock<std::mutex> gate(gateMutex_);
            ++waiting_;
            // The wait gives up gateMutex_ while blocked, so the test can still read the count and
            // release the gate. With the gate open it returns at once, and the count is back down
            // before anyone else can see it.
            gate_.wait(gate, [this] { return !held_; });
            --waiting_;
        }
        // Taken only after the gate is passed, so a parked caller never blocks sends, reads or the
        // test's getters.
        std::lock_guard<std::mutex> lock(mutex_);
        return busList_;
    }
    void CANComm_SendMessage(uint32_t arbId, const uint8_t* data, uint8_t len, int periodMs, int* status,
                             const char* bus, bool fromNetworkMgr) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // Recorded before the status is chosen, so rejected sends show up in Sent() too. A null
        // bus is logged as "(null)" to keep it distinct from an empty name.
        sent_.push_back(
            {arbId, std::vector<uint8_t>(data, data + len), periodMs, bus ? bus : "(null)", fromNetworkMgr});
        // With nothing queued, *status keeps the value the caller put there.
        if (!sendStatuses_.empty()) {
            *status = sendStatuses_.front();
            sendStatuses_.pop_front();
        }
    }
    void CANComm_ReceiveMessage(uint32_t* arbId, uint32_t, uint8_t* data, uint8_t* len, uint32_t* timestamp,
                                int* status, const char*, bool) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // Counts reads that find no frame as well.
        ++reads_;
        // Only the ID selects the frame; the mask and bus name are ignored, so a placed frame
        // answers on every bus.
        const auto it = rx_.find(*arbId);
        if (it == rx_.end()) {
            *status = -3;
            return;
        }
        // Copies all 8 bytes whatever the length, so the caller's buffer must hold 8. On a hit
        // *status is left untouched.
        std::memcpy(data, it->second.data, 8);
        *len = it->second.len;
        *timestamp = it->second.timestamp;
    }
    int CANComm_GetTxSchedulerStatus(void*, const char*, bool) override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++txSchedulerQueries_;
        return txSchedulerStatus_;
    }

    // Not used by the manager.
    void CANbus_GetStatus(float&, uint32_t&, uint32_t&, uint32_t&, uint32_t&, int&, const char*, bool) override {}
    int CANbus_SendFrame(uint32_t, const uint8_t*, uint8_t, const char*, bool) override { return 0; }
    void CANComm_OpenStreamSession(uint32_t*, uint32_t, uint32_t, uint32_t, int*, const char*, bool) override {}
    void CANComm_CloseStreamSession(uint32_t, const char*, bool) override {}
    void CANComm_ReadStreamSession(uint32_t, platform::can::_canframe_t*, uint32_t, uint32_t*, int*, const char*,
                                   bool) override {}

private:
    mutable std::mutex mutex_;
    std::vector<SentFrame> sent_;
    std::map<uint32_t, RxFrame> rx_;
    std::deque<int> sendStatuses_;
    // Starts with one entry, so a test that sets no list still has a bus to enumerate.
    std::vector<std::string> busList_{""};
    int txSchedulerStatus_ = 0;
    int reads_ = 0;
    int txSchedulerQueries_ = 0;

    // Never held together with mutex_, so the two have no lock order to keep.
    mutable std::mutex gateMutex_;
    std::condition_variable gate_;
    bool held_ = false;
    int waiting_ = 0;
};

}  // namespace zorv::aldrith::testing_support
